// Prepares the ranking service's benchmark: issues games on a running server and writes, one
// a line, "PATH BODY" of a result for each (test-format replays), or ranks them at once.
//   server_bench_prep PORT COUNT DIFFICULTY OUT_FILE [--rank]
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "fake_replay.h"
#include "server/text.h"

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: server_bench_prep PORT COUNT DIFFICULTY OUT_FILE [--rank]\n");
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const int count = std::atoi(argv[2]);
  const int difficulty = std::atoi(argv[3]);
  const bool rank = argc > 5 && std::string(argv[5]) == "--rank";
  using mikiwame::server::VerifiedGame;
  // Sized before the threads start: each index is handed out once, so the threads write to
  // different elements and need no lock.
  std::vector<std::string> lines(static_cast<std::size_t>(count));
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  // Run by four threads, each with its own client. The shared counter deals out the game numbers,
  // and the first failure stops the others before their next request.
  auto issue = [&] {
    httplib::Client cli("127.0.0.1", port);
    for (int i; (i = next++) < count && !failed;) {
      auto r = cli.Post("/v1/games", "{\"difficulty\":" + std::to_string(difficulty) + "}",
                        "application/json");
      if (!r || r->status != 201) {
        failed = true;
        return;
      }
      auto j = nlohmann::json::parse(r->body);
      VerifiedGame g;
      g.difficulty = difficulty;
      g.seed = j["seed"];
      // Spreads the results over scores 0 to 25990 and stages 1 to 25: game 30 gets score 300 and
      // stage 6.
      g.score = 10 * (i % 2600);
      g.stage = 1 + i % 25;
      g.play_ms = 100;
      // One answer of 400 ms for each stage before the one reached, so a game that ends at stage 1
      // has none.
      g.answer_ms.assign(static_cast<std::size_t>(g.stage - 1), 400);
      std::string body = nlohmann::json{
          {"name", "bench" + std::to_string(i)},
          {"replay",
           mikiwame::server::EncodeBase64(mikiwame::server::testing::MakeFakeReplay(
               g))}}.dump();
      lines[static_cast<std::size_t>(i)] =
          "/v1/games/" + j["id"].get<std::string>() + "/result " + body;
    }
  };
  std::vector<std::thread> ts;
  for (int t = 0; t < 4; ++t) ts.emplace_back(issue);
  for (auto& t : ts) t.join();
  if (failed) {
    std::fprintf(stderr, "issuing games failed\n");
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the replays' play time
  if (rank) {
    // The issuing round has left the counter at or past count; without the reset no thread would
    // rank anything.
    next = 0;
    ts.clear();
    for (int t = 0; t < 4; ++t)
      ts.emplace_back([&] {
        httplib::Client cli("127.0.0.1", port);
        // Unlike issuing, a failure here does not stop the round: the remaining games are still
        // sent, and the flag is read after the join.
        for (int i; (i = next++) < count;) {
          const std::string& l = lines[static_cast<std::size_t>(i)];
          // The first space ends the path; whatever follows it, further spaces included, is the
          // body.
          auto sp = l.find(' ');
          auto r = cli.Post(l.substr(0, sp).c_str(), l.substr(sp + 1), "application/json");
          if (!r || r->status != 200) failed = true;
        }
      });
    for (auto& t : ts) t.join();
    if (failed) {
      std::fprintf(stderr, "ranking games failed\n");
      return 1;
    }
  }
  // Reached with or without --rank, but not after a failure, which returns before the file is
  // opened.
  std::ofstream out(argv[4]);
  for (const auto& l : lines) out << l << '\n';
  return 0;
}

// Real games for the ranking service's benchmark: issued by a running service, played by the
// headless player on the issued seed and recorded, then sent; and one core's rate of checking
// the same replays in this process.
//   server_bench_real record PORT COUNT OUT_FILE [JOBS]  "PATH BODY" lines, ready to send
//   server_bench_real send PORT FILE CONNECTIONS         prints "sent ranked seconds"
//   server_bench_real verify FILE                        prints "checked valid seconds"
#include <httplib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "replay/format.h"
#include "replay/game.h"
#include "replay/testing/headless_player.h"
#include "server/text.h"
#include "server/verifier.h"

namespace {

using Clock = std::chrono::system_clock;

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
      .count();
}

std::vector<std::string> Lines(const char* file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) lines.push_back(l);
  return lines;
}

// One worker's share: issue, play, record; each line is followed by the time it may be sent.
int Record(int port, int count, int job, const std::string& out) {
  httplib::Client cli("127.0.0.1", port);
  std::ofstream f(out);
  for (int i = 0; i < count; ++i) {
    const int difficulty = 1 + (i + job) % 3;
    auto r = cli.Post("/v1/games", "{\"difficulty\":" + std::to_string(difficulty) + "}",
                      "application/json");
    if (!r || r->status != 201) return 1;
    const std::int64_t issued = NowMs();
    auto j = nlohmann::json::parse(r->body);
    replay::testing::Plan plan;
    plan.difficulty = difficulty;
    plan.seed = j["seed"].get<std::uint32_t>();
    plan.drawing = false;
    plan.name = "bench" + std::to_string(job);
    // Whole games of every length: 1 to 24 stages right and then a wrong cell, or all 25
    // cleared, evenly; each answer at a person's pace (0.7 to 1.1 s, varying by stage).
    const int right = 1 + (i * 7 + job) % 25;
    plan.answers.clear();
    for (int k = 0; k < right; ++k)
      plan.answers.push_back({replay::testing::Answer::Right,
                              700u + 97u * static_cast<unsigned>((i + 3 * k) % 5),
                              replay::testing::Device::Mouse});
    if (right < 25)
      plan.answers.push_back({replay::testing::Answer::Wrong, 900, replay::testing::Device::Mouse});
    const auto run = replay::testing::PlayPlan(plan, true);
    if (!run.replay || run.ticks.empty()) return 1;
    const std::int64_t played = run.ticks.back() - run.ticks.front();
    const std::string body =
        nlohmann::json{{"name", plan.name},
                       {"replay", mikiwame::server::EncodeBase64(replay::Encode(*run.replay))}}
            .dump();
    f << "/v1/games/" << j["id"].get<std::string>() << "/result " << body << '\n'
      << issued + played + 1000 << '\n';
  }
  return f ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "record" && argc >= 5) {
    const int port = std::atoi(argv[2]), count = std::atoi(argv[3]);
    const int jobs =
        argc > 5 ? std::atoi(argv[5]) : static_cast<int>(std::thread::hardware_concurrency());
    // The game's globals allow one game a process: a process a worker.
    std::vector<pid_t> kids;
    for (int job = 0; job < jobs; ++job) {
      const int share = count / jobs + (job < count % jobs ? 1 : 0);
      pid_t pid = fork();
      if (pid == 0)
        _exit(Record(port, share, job, std::string(argv[4]) + "." + std::to_string(job)));
      kids.push_back(pid);
    }
    bool ok = true;
    for (pid_t k : kids) {
      int status = 0;
      waitpid(k, &status, 0);
      ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    if (!ok) {
      std::fprintf(stderr, "recording games failed\n");
      return 1;
    }
    std::ofstream out(argv[4]);
    std::int64_t ready = 0;
    for (int job = 0; job < jobs; ++job) {
      const std::string part = std::string(argv[4]) + "." + std::to_string(job);
      auto lines = Lines(part.c_str());
      for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        out << lines[i] << '\n';
        ready = std::max<std::int64_t>(ready, std::atoll(lines[i + 1].c_str()));
      }
      std::remove(part.c_str());
    }
    // Every game has been open as long as it was played: the service would refuse it sooner.
    if (ready > NowMs()) std::this_thread::sleep_for(std::chrono::milliseconds(ready - NowMs()));
    return out ? 0 : 1;
  }
  if (mode == "send" && argc >= 5) {
    const int port = std::atoi(argv[2]), conns = std::atoi(argv[4]);
    const auto lines = Lines(argv[3]);
    std::atomic<std::size_t> next{0};
    std::atomic<int> ranked{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> ts;
    for (int c = 0; c < conns; ++c)
      ts.emplace_back([&] {
        httplib::Client cli("127.0.0.1", port);
        cli.set_read_timeout(60, 0);
        for (std::size_t i; (i = next++) < lines.size();) {
          const std::string& l = lines[i];
          const auto sp = l.find(' ');
          auto r = cli.Post(l.substr(0, sp).c_str(), l.substr(sp + 1), "application/json");
          if (r && r->status / 100 == 2) ++ranked;  // ranked, or kept for review
        }
      });
    for (auto& t : ts) t.join();
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%zu %d %.3f\n", lines.size(), ranked.load(), secs);
    return 0;
  }
  if (mode == "verify" && argc >= 3) {
    std::vector<std::string> replays;
    for (const auto& l : Lines(argv[2])) {
      auto body = nlohmann::json::parse(l.substr(l.find(' ') + 1));
      if (auto bytes = mikiwame::server::DecodeBase64(body["replay"].get<std::string>(), 1 << 24))
        replays.push_back(*bytes);
    }
    int valid = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const auto& r : replays) valid += mikiwame::server::VerifyReplay(r).ok ? 1 : 0;
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%zu %d %.3f\n", replays.size(), valid, secs);
    return 0;
  }
  std::fprintf(stderr,
               "usage: server_bench_real record PORT COUNT OUT_FILE [JOBS]\n"
               "       server_bench_real send PORT FILE CONNECTIONS\n"
               "       server_bench_real verify FILE\n");
  return 2;
}

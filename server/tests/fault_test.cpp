// The server as a process of its own under faults: killed mid-stream, its PostgreSQL stopped
// and started, and two processes sharing one PostgreSQL.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "harness.h"

namespace mikiwame::server::testing {
namespace {

using namespace std::chrono_literals;

// A game handed out by the server with the submission prepared for it: `replay` holds the raw
// bytes that the download must return, `body` the JSON that carries them encoded.
struct Issued {
  std::string id;
  std::uint32_t seed;
  int score;
  std::string replay;
  std::string body;
};

// Issues n games of difficulty 2 and builds their results up front, so that the tests can later
// send them, or send them again, unchanged. Scores are 10, 20, 30 and so on: with n = 200 the last
// is 2000, and a score stored under the wrong game shows.
std::vector<Issued> IssueMany(int port, int n) {
  httplib::Client cli("127.0.0.1", port);
  std::vector<Issued> games;
  for (int i = 0; i < n; ++i) {
    Reply r = Call(cli, "POST", "/v1/games", R"({"difficulty":2})");
    // A throw, as gtest's fatal assertions need a function returning void.
    if (r.status != 201) throw std::runtime_error("issue failed: " + r.body);
    Issued g{r.json["id"], r.json["seed"], 10 * (i + 1), "", ""};
    g.replay = ReplayFor(2, g.seed, {g.score, 2, false, 100});
    g.body = ResultBody("p" + std::to_string(i), g.replay);
    games.push_back(std::move(g));
  }
  std::this_thread::sleep_for(150ms);  // the replays' own play time
  return games;
}

// Every ranked entry of difficulty 2, by game id, checked whole: its score is the one its
// replay gives, and its replay comes back byte for byte. Duplicates fail the test.
std::map<std::string, int> RankedWhole(int port, const std::vector<Issued>& games) {
  httplib::Client cli("127.0.0.1", port);
  std::map<std::string, const Issued*> by_id;
  for (const auto& g : games) by_id[g.id] = &g;
  std::map<std::string, int> ranked;
  // Walks the pages until an empty one: 200 entries are read at offsets 0 and 100, and offset 200
  // ends the loop. EXPECT does not leave the function, so the break also has to cover a failed
  // request.
  for (int offset = 0;; offset += 100) {
    Reply r = Call(cli, "GET", "/v1/ranking/2?limit=100&offset=" + std::to_string(offset));
    EXPECT_EQ(r.status, 200);
    if (r.status != 200 || r.json["entries"].empty()) break;
    for (const auto& e : r.json["entries"]) {
      std::string id = e["game"];
      EXPECT_EQ(ranked.count(id), 0u) << "ranked twice: " << id;
      auto it = by_id.find(id);
      if (it == by_id.end()) {
        ADD_FAILURE() << "unknown game ranked: " << id;
        continue;
      }
      EXPECT_EQ(e["score"], it->second->score);
      EXPECT_EQ(Call(cli, "GET", "/v1/games/" + id + "/replay").body, it->second->replay);
      ranked[id] = e["score"];
    }
  }
  return ranked;
}

class Faults : public ::testing::TestWithParam<Backend> {};

// Four senders submit 200 games while the main thread kills the process, then a second process
// opens the same database. A submission that was answered must be there; one whose answer was lost
// may or may not be.
TEST_P(Faults, KilledMidStreamThenRestartedKeepsEveryAnsweredSubmissionOnce) {
  const std::string db = FreshTarget(GetParam());
  auto server = std::make_unique<ServerProcess>(db);
  const std::vector<Issued> games = IssueMany(server->Port(), 200);

  std::mutex mu;
  std::set<std::string> answered;
  std::atomic<int> done{0};
  std::vector<std::thread> senders;
  for (int t = 0; t < 4; ++t) {
    // `t` and the port are captured by value: the loop changes `t`, and the senders must not reach
    // through `server` while the main thread kills it.
    senders.emplace_back([&, t, port = server->Port()] {
      httplib::Client cli("127.0.0.1", port);
      // Steps of four from a different start, so sender 1 takes games 1, 5, 9 and no two senders
      // share one.
      for (std::size_t i = t; i < games.size(); i += 4) {
        Reply r = Call(cli, "POST", "/v1/games/" + games[i].id + "/result", games[i].body);
        if (r.status == 0) return;  // the server is gone
        EXPECT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(r.json["score"], games[i].score);
        std::lock_guard<std::mutex> lock(mu);
        answered.insert(games[i].id);
        ++done;
      }
    });
  }
  while (done < 80) std::this_thread::sleep_for(1ms);
  // At least 80 answers are in and up to 120 games remain, which puts the kill amid the sending.
  // After the joins `answered` can be read without the lock.
  server->Kill();
  for (auto& t : senders) t.join();
  ASSERT_LT(answered.size(), games.size()) << "the kill came after the stream";

  server = std::make_unique<ServerProcess>(db);
  std::map<std::string, int> ranked = RankedWhole(server->Port(), games);
  // Checked one way only: the server may have stored a result whose answer did not get out, so
  // `ranked` can hold more than `answered`.
  for (const auto& id : answered) EXPECT_EQ(ranked.count(id), 1u) << "answered, not ranked";

  // Everything sent again: the ranked ones answer their first outcome, the rest rank now.
  httplib::Client cli("127.0.0.1", server->Port());
  for (const auto& g : games) {
    Reply r = Call(cli, "POST", "/v1/games/" + g.id + "/result", g.body);
    EXPECT_EQ(r.status, 200) << r.body;
  }
  EXPECT_EQ(RankedWhole(server->Port(), games).size(), games.size());
}

TEST_P(Faults, TheAdministratorHidesAndShowsAnEntryFromTheCommandLine) {
  const std::string db = FreshTarget(GetParam());
  ServerProcess server(db);
  const std::vector<Issued> games = IssueMany(server.Port(), 2);
  httplib::Client cli("127.0.0.1", server.Port());
  for (const auto& g : games)
    ASSERT_EQ(Call(cli, "POST", "/v1/games/" + g.id + "/result", g.body).status, 200);
  // Runs the command-line tool as a separate process on the database the server has open, and
  // returns its exit code, or -1 if it did not exit normally.
  auto admin = [&](const std::string& args) {
    std::string cmd =
        std::string(MIKIWAME_SERVER_TESTING) + " " + args + " --db '" + db + "' >/dev/null 2>&1";
    int st = std::system(cmd.c_str());
    // Another process's change shows once the server's pages in memory have aged out.
    std::this_thread::sleep_for(std::chrono::milliseconds(Rules{}.ranking_cache_ms));
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  };
  EXPECT_EQ(admin("hide " + games[1].id + " --reason 'a test'"), 0);
  EXPECT_EQ(RankedWhole(server.Port(), games).count(games[1].id), 0u);
  EXPECT_EQ(Call(cli, "GET", "/v1/games/" + games[1].id + "/replay").status, 404);
  EXPECT_EQ(admin("unhide " + games[1].id + " --reason 'a test'"), 0);
  EXPECT_EQ(RankedWhole(server.Port(), games).size(), 2u);
  // An id of the right shape that was not issued gives exit code 1, a command without its
  // arguments 2.
  EXPECT_EQ(admin("hide " + std::string(32, 'f') + " --reason x"), 1);
  EXPECT_EQ(admin("hide"), 2);
}

INSTANTIATE_TEST_SUITE_P(Db, Faults, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         [](const auto& info) { return BackendName(info.param); });

TEST(PostgresFaults, StoppedAndStartedMidStreamAnswers503AndRecoversByItself) {
  const std::string db = FreshTarget(Backend::kPostgres);
  ServerProcess server(db);
  const std::vector<Issued> games = IssueMany(server.Port(), 60);

  std::atomic<int> done{0};
  // Touched by the sender alone until the join, so it needs no lock, unlike `done`, which the main
  // thread polls and which is atomic.
  std::map<int, int> statuses;
  std::thread sender([&] {
    httplib::Client cli("127.0.0.1", server.Port());
    for (const auto& g : games) {
      // A minute for each game, so a server that fails to recover ends in failed counts and not in
      // a hang.
      auto give_up = std::chrono::steady_clock::now() + 60s;
      for (;;) {
        Reply r = Call(cli, "POST", "/v1/games/" + g.id + "/result", g.body);
        ++statuses[r.status];
        if (r.status == 200 || std::chrono::steady_clock::now() > give_up) break;
        std::this_thread::sleep_for(50ms);
      }
      ++done;
      std::this_thread::sleep_for(10ms);
    }
  });
  while (done < 20) std::this_thread::sleep_for(1ms);
  PgCluster::Get().Stop();
  std::this_thread::sleep_for(1500ms);
  PgCluster::Get().Start();
  sender.join();

  EXPECT_GT(statuses[503], 0);
  std::set<int> seen;
  for (const auto& [status, n] : statuses) seen.insert(status);
  // A 0 here would mean a dropped connection. Looking up statuses[503] above creates the key if it
  // is missing, so this set alone does not prove that a 503 came; the count above does.
  EXPECT_EQ(seen, (std::set<int>{200, 503}));
  EXPECT_EQ(statuses[200], static_cast<int>(games.size()));
  EXPECT_EQ(RankedWhole(server.Port(), games).size(), games.size());
  httplib::Client cli("127.0.0.1", server.Port());
  EXPECT_EQ(Call(cli, "GET", "/v1/health").status, 200);
}

TEST(PostgresFaults, TwoProcessesShareOneDatabase) {
  const std::string db = FreshTarget(Backend::kPostgres);
  // Started together, so both migrate the empty database at once.
  std::unique_ptr<ServerProcess> a, b;
  std::thread ta([&] { a = std::make_unique<ServerProcess>(db); });
  std::thread tb([&] { b = std::make_unique<ServerProcess>(db); });
  ta.join();
  tb.join();
  std::vector<Issued> games = IssueMany(a->Port(), 40);
  std::vector<Issued> more = IssueMany(b->Port(), 40);
  games.insert(games.end(), more.begin(), more.end());

  // Every game sent to both at the same time: one outcome, stored once.
  std::vector<Reply> from_a(games.size()), from_b(games.size());
  auto send_all = [&](int port, std::vector<Reply>& out) {
    httplib::Client cli("127.0.0.1", port);
    for (std::size_t i = 0; i < games.size(); ++i)
      out[i] = Call(cli, "POST", "/v1/games/" + games[i].id + "/result", games[i].body);
  };
  // std::ref because std::thread copies its arguments, and the replies must land in the vectors
  // read after the joins.
  std::thread sa(send_all, a->Port(), std::ref(from_a));
  std::thread sb(send_all, b->Port(), std::ref(from_b));
  sa.join();
  sb.join();
  for (std::size_t i = 0; i < games.size(); ++i) {
    EXPECT_EQ(from_a[i].status, 200) << from_a[i].body;
    EXPECT_EQ(from_b[i].status, 200) << from_b[i].body;
    EXPECT_EQ(from_a[i].json["score"], from_b[i].json["score"]);
  }
  auto ranked_a = RankedWhole(a->Port(), games);
  EXPECT_EQ(ranked_a.size(), games.size());
  // Read through the other process: equal maps mean the same ids with the same scores.
  EXPECT_EQ(ranked_a, RankedWhole(b->Port(), games));
}

}  // namespace
}  // namespace mikiwame::server::testing

// Running the service for real: replay checkers that fail in their worker processes, the cheap
// checks and the tries of one game, the per-address caps, results held for review and the
// administrator's command line, backups taken under load, and the systemd unit's sandbox.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "harness.h"

namespace mikiwame::server::testing {
namespace {

using namespace std::chrono_literals;

struct CliRun {
  int status = -1;
  std::string out;
};

// The test program's command line, its standard output and exit status.
CliRun Cli(const std::vector<std::string>& args) {
  std::string cmd = MIKIWAME_SERVER_TESTING;
  for (const std::string& a : args) cmd += " '" + a + "'";
  cmd += " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  CliRun r;
  if (!p) return r;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) r.out += buf;
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

std::string NewGameBody(int difficulty) {
  return "{\"difficulty\":" + std::to_string(difficulty) + "}";
}

TEST(VerifyPool, AFaultInsideTheCheckerCostsOnlyItsSubmission) {
  const std::string db = FreshTarget(Backend::kSqlite);
  ServerProcess server(db, {"--verify-seconds", "2", "--verify-memory", "256"});
  httplib::Client cli("127.0.0.1", server.Port());
  cli.set_read_timeout(30, 0);
  std::filesystem::remove("/tmp/mikiwame-checker-wrote");
  // A checker that crashes, hangs, eats memory or reaches for the system: each answers a
  // clear 5xx, and the service goes on with fresh workers.
#if defined(__SANITIZE_ADDRESS__)
  // No memory bound under the address sanitizer: HOG would eat the machine.
  const std::vector<const char*> words = {"CRASH", "HANG", "SOCKET", "WRITE", "CRASH"};
#else
  const std::vector<const char*> words = {"CRASH", "HANG", "HOG", "SOCKET", "WRITE", "CRASH"};
#endif
  for (const char* word : words) {
    SCOPED_TRACE(word);
    Reply issued = Call(cli, "POST", "/v1/games", NewGameBody(2));
    ASSERT_EQ(issued.status, 201);
    const std::string id = issued.json["id"];
    std::this_thread::sleep_for(150ms);  // the replay's own play time
    const std::string replay =
        std::string(word) + " " + ReplayFor(2, issued.json["seed"], {300, 2, false, 100});
    Reply r = Call(cli, "POST", "/v1/games/" + id + "/result", ResultBody("x", replay));
    EXPECT_EQ(r.status, 500) << r.body;
    EXPECT_EQ(Call(cli, "GET", "/v1/health").status, 200);
  }
  EXPECT_FALSE(std::filesystem::exists("/tmp/mikiwame-checker-wrote"));
  // Reading is allowed beneath the game's own folders only.
  {
    Reply issued = Call(cli, "POST", "/v1/games", NewGameBody(2));
    std::this_thread::sleep_for(150ms);
    Reply r =
        Call(cli, "POST", "/v1/games/" + issued.json["id"].get<std::string>() + "/result",
             ResultBody("x", "READ " + ReplayFor(2, issued.json["seed"], {300, 2, false, 100})));
    EXPECT_EQ(r.status, 422) << r.body;
    EXPECT_NE(r.body.find("got out: -1"), std::string::npos) << r.body;
  }
  // Honest games, two at once on two workers, still rank.
  std::vector<std::thread> senders;
  std::atomic<int> ranked{0};
  for (int i = 0; i < 2; ++i)
    senders.emplace_back([&, i] {
      httplib::Client c("127.0.0.1", server.Port());
      c.set_read_timeout(30, 0);
      Reply issued = Call(c, "POST", "/v1/games", NewGameBody(1));
      std::this_thread::sleep_for(150ms);
      Reply r = Call(c, "POST", "/v1/games/" + issued.json["id"].get<std::string>() + "/result",
                     ResultBody("ok" + std::to_string(i),
                                ReplayFor(1, issued.json["seed"], {400 + i, 2, false, 100})));
      if (r.status == 200) ++ranked;
    });
  for (auto& t : senders) t.join();
  EXPECT_EQ(ranked.load(), 2);
  // More games than workers, two of them hanging: those queued are handed a worker as one frees
  // up, a replaced one included, and each gets its own answer.
  {
    std::vector<std::thread> queued;
    std::vector<int> status(5, 0);
    for (int i = 0; i < 5; ++i)
      queued.emplace_back([&, i] {
        httplib::Client c("127.0.0.1", server.Port());
        c.set_read_timeout(30, 0);
        Reply issued = Call(c, "POST", "/v1/games", NewGameBody(1));
        std::this_thread::sleep_for(150ms);
        const std::string replay = ReplayFor(1, issued.json["seed"], {600 + i, 2, false, 100});
        status[i] = Call(c, "POST", "/v1/games/" + issued.json["id"].get<std::string>() + "/result",
                         ResultBody("q" + std::to_string(i), i < 2 ? "HANG " + replay : replay))
                        .status;
      });
    for (auto& t : queued) t.join();
    EXPECT_EQ(status, (std::vector<int>{500, 500, 200, 200, 200}));
  }
  // Checkers killed from outside while idle are replaced before the next game reaches them.
  // A worker is the child of whichever thread started it.
  int killed = 0;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(server.Pid()) + "/task")) {
    std::ifstream children(task.path() / "children");
    for (int pid; children >> pid; ++killed) kill(pid, SIGKILL);
  }
  EXPECT_EQ(killed, 2);
  for (int i = 0; i < 2; ++i) {
    Reply issued = Call(cli, "POST", "/v1/games", NewGameBody(3));
    std::this_thread::sleep_for(150ms);
    Reply r = Call(cli, "POST", "/v1/games/" + issued.json["id"].get<std::string>() + "/result",
                   ResultBody("after", ReplayFor(3, issued.json["seed"], {500, 2, false, 100})));
    EXPECT_EQ(r.status, 200) << r.body;
  }
  EXPECT_TRUE(server.Running());
}

// A checker that counts how often it plays.
struct CountingChecker {
  std::shared_ptr<std::atomic<int>> plays = std::make_shared<std::atomic<int>>(0);
  Checker Get() const {
    auto n = plays;
    return Checker(
        [n](std::string_view r) {
          ++*n;
          return VerifyFakeReplay(r);
        },
        PeekFakeReplay);
  }
};

class ServiceRules : public ::testing::TestWithParam<Backend> {};

TEST_P(ServiceRules, CheapChecksComeFirstAndAFloodedGameCloses) {
  CountingChecker counter;
  Rules rules = LocalServer::Uncapped();
  rules.tries_per_game = 3;
  LocalServer s(GetParam(), LocalServer::Quiet(), counter.Get(), rules);
  auto [id, seed] = s.Issue(2);
  auto [other, other_seed] = s.Issue(2);
  s.Advance(5000);
  auto send = [&](const std::string& game, const std::string& replay) {
    return Call(s.Client(), "POST", "/v1/games/" + game + "/result", ResultBody("f", replay));
  };
  // Another game's seed, another difficulty: refused without playing.
  EXPECT_EQ(send(id, ReplayFor(2, other_seed)).status, 422);
  EXPECT_EQ(send(id, ReplayFor(1, seed)).status, 422);
  EXPECT_EQ(counter.plays->load(), 0);
  // Many at once: no more plays than the game's tries, and then it is closed to all.
  std::vector<std::thread> flood;
  std::atomic<int> closed{0};
  for (int i = 0; i < 12; ++i)
    flood.emplace_back([&, i] {
      httplib::Client c("127.0.0.1", s.Port());
      Reply r =
          Call(c, "POST", "/v1/games/" + id + "/result",
               ResultBody("f" + std::to_string(i), ReplayFor(2, seed, {100, 2, false, 100, 0})));
      if (r.status == 410) ++closed;
    });
  for (auto& t : flood) t.join();
  EXPECT_LE(counter.plays->load(), 1);
  EXPECT_GE(closed.load(), 11);
  Reply honest = send(id, ReplayFor(2, seed));
  EXPECT_EQ(honest.status, 410);
  EXPECT_NE(honest.body.find("closed"), std::string::npos) << honest.body;
  // The other game was left alone.
  EXPECT_EQ(send(other, ReplayFor(2, other_seed)).status, 200);
}

TEST_P(ServiceRules, PerAddressCapsAreSharedByEveryProcess) {
  Rules rules;
  rules.deadline_ms = 60 * 1000;  // open games lapse within the day
  rules.open_per_address = 2;
  rules.issued_per_address = 4;
  rules.ranked_per_address = 1;
  LocalServer s(GetParam(), LocalServer::BehindProxy(), FakeChecker(), rules);
  // A second process on the same database.
  Pool second_pool(s.Db().Target());
  std::int64_t now = 1'800'000'000'000;
  Service second(
      second_pool, FakeChecker(), [&] { return now; }, rules);
  auto issue = [&](Service& svc, const std::string& who) {
    return svc.NewGame(NewGameBody(1), who);
  };

  const std::string a = "198.51.100.7";
  Answer first = issue(s.Svc(), a);
  ASSERT_EQ(first.status, 201);
  ASSERT_EQ(issue(second, a).status, 201);
  Answer third = issue(s.Svc(), a);
  EXPECT_EQ(third.status, 429);
  EXPECT_NE(third.json["error"].get<std::string>().find("open"), std::string::npos);
  // The day's set is no way around them.
  EXPECT_EQ(s.Svc().NewGame(R"({"daily":true})", a).status, 429);
  EXPECT_EQ(issue(second, "198.51.100.8").status, 201);
  // One line's IPv6 addresses are one subscriber.
  ASSERT_EQ(issue(second, "2001:db8:1:2::1").status, 201);
  ASSERT_EQ(issue(s.Svc(), "2001:db8:1:2:ffff::9").status, 201);
  EXPECT_EQ(issue(second, "2001:db8:1:2::77").status, 429);
  EXPECT_EQ(issue(second, "2001:db8:1:3::1").status, 201);

  // Sent, a game is no longer open; the day's ranked results are counted too.
  s.Advance(5000);
  now += 5000;
  const std::string id = first.json["id"];
  const std::uint32_t seed = first.json["seed"];
  ASSERT_EQ(second.Submit(id, ResultBody("a", ReplayFor(1, seed)), a).status, 200);
  Answer fourth = issue(s.Svc(), a);
  ASSERT_EQ(fourth.status, 201);
  Answer too_many =
      s.Svc().Submit(fourth.json["id"], ResultBody("a", ReplayFor(1, fourth.json["seed"])), a);
  EXPECT_EQ(too_many.status, 429);
  EXPECT_NE(too_many.json["error"].get<std::string>().find("ranked"), std::string::npos);
  // Issued per day: 4, refusals not counted. The next day starts afresh.
  ASSERT_EQ(issue(s.Svc(), a).status, 429);  // open: 2 of 2
  auto later = [&](std::int64_t ms) {
    s.Advance(ms);
    now += ms;
  };
  later(61 * 1000);  // both lapsed
  ASSERT_EQ(issue(second, a).status, 201);
  later(61 * 1000);
  Answer fifth = issue(s.Svc(), a);
  EXPECT_EQ(fifth.status, 429);
  EXPECT_NE(fifth.json["error"].get<std::string>().find("today"), std::string::npos);
  later(24LL * 3600 * 1000);
  EXPECT_EQ(issue(second, a).status, 201);

  // Through HTTP, the address a trusted proxy names is the one counted.
  auto post = [&](const std::string& who) {
    httplib::Headers h = {{"X-Forwarded-For", "203.0.113.1, " + who}};
    auto r = s.Client().Post("/v1/games", h, NewGameBody(1), "application/json");
    return r ? r->status : 0;
  };
  EXPECT_EQ(post("192.0.2.1"), 201);
  EXPECT_EQ(post("192.0.2.1"), 201);
  EXPECT_EQ(post("192.0.2.1"), 429);
  EXPECT_EQ(post("192.0.2.2"), 201);
  // No address is stored in clear.
  auto rows = s.Db().With([](Connection& c) {
    return c.Query(
        "SELECT address FROM address_days UNION ALL"
        " SELECT owner FROM games WHERE owner IS NOT NULL",
        {});
  });
  ASSERT_FALSE(rows.empty());
  for (const Row& r : rows) {
    EXPECT_EQ(AsText(r[0]).find("192.0.2"), std::string::npos);
    EXPECT_EQ(AsText(r[0]).find("198.51"), std::string::npos);
  }
}

TEST_P(ServiceRules, FlaggedResultsWaitForTheAdministrator) {
  for (bool show : {false, true}) {
    SCOPED_TRACE(show ? "shown marked" : "held back");
    Rules rules = LocalServer::Uncapped();
    rules.review_threshold = 50;
    rules.show_flagged = show;
    LocalServer s(GetParam(), LocalServer::Quiet(), FakeChecker(), rules);
    auto [person, pseed] = s.Issue(1);
    auto [bot, bseed] = s.Issue(1);
    s.Advance(5000);
    auto send = [&](const std::string& id, const std::string& replay) {
      return Call(s.Client(), "POST", "/v1/games/" + id + "/result", ResultBody("n", replay));
    };
    ASSERT_EQ(send(person, ReplayFor(1, pseed, {300, 3, false, 2000, 300, 49})).status, 200);
    Reply flagged = send(bot, ReplayFor(1, bseed, {900, 3, false, 2000, 300, 50}));
    ASSERT_EQ(flagged.status, 200) << flagged.body;
    EXPECT_EQ(flagged.json["review"], "pending");
    EXPECT_EQ(flagged.json["rank"], 1);  // its place once cleared
    Reply board = Call(s.Client(), "GET", "/v1/ranking/1");
    ASSERT_EQ(board.json["entries"].size(), show ? 2u : 1u);
    if (show) {
      EXPECT_EQ(board.json["entries"][0]["game"], bot);
      EXPECT_EQ(board.json["entries"][0]["review"], "pending");
      EXPECT_FALSE(board.json["entries"][1].contains("review"));
    } else {
      EXPECT_EQ(board.json["entries"][0]["game"], person);
      EXPECT_EQ(Call(s.Client(), "GET", "/v1/games/" + bot + "/replay").status, 404);
    }
    // Cleared: on the board like any other.
    Selection sel;
    sel.flagged = true;
    ASSERT_EQ(s.Svc().Apply(Service::Action::kClear, sel, "looked at it"), 1);
    board = Call(s.Client(), "GET", "/v1/ranking/1");
    ASSERT_EQ(board.json["entries"].size(), 2u);
    EXPECT_EQ(board.json["entries"][0]["game"], bot);
    EXPECT_FALSE(board.json["entries"][0].contains("review"));
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, ServiceRules,
                         ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         [](const auto& info) { return BackendName(info.param); });

TEST(Admin, TheCommandLineListsClearsHidesAndUnhidesWithReasons) {
  Rules rules = LocalServer::Uncapped();
  LocalServer s(Backend::kSqlite, LocalServer::Quiet(), FakeChecker(), rules);
  const std::string db = s.Db().Target();
  std::map<std::string, std::string> ids;  // name, id
  for (const auto& [name, review, score] : std::vector<std::tuple<std::string, int, int>>{
           {"Aki", 0, 300}, {"Bot", 90, 900}, {"Bot", 95, 800}, {"Cho", 0, 500}}) {
    auto [id, seed] = s.Issue(1);
    s.Advance(5000);
    Reply r = Call(s.Client(), "POST", "/v1/games/" + id + "/result",
                   ResultBody(name, ReplayFor(1, seed, {score, 3, false, 2000, 300, review})));
    ASSERT_EQ(r.status, 200) << r.body;
    ids[name + std::to_string(score)] = id;
  }
  auto board = [&] {
    std::vector<std::string> names;
    s.Advance(2000);  // past the page kept in memory
    Reply b = Call(s.Client(), "GET", "/v1/ranking/1");
    if (b.status != 200) ADD_FAILURE() << b.body;
    for (const auto& e : b.json["entries"]) names.push_back(e["name"]);
    return names;
  };
  EXPECT_EQ(board(), (std::vector<std::string>{"Cho", "Aki"}));

  CliRun listed = Cli({"list", "--db", db});
  ASSERT_EQ(listed.status, 0) << listed.out;
  EXPECT_NE(listed.out.find(ids["Bot900"]), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find(ids["Bot800"]), std::string::npos) << listed.out;
  EXPECT_EQ(listed.out.find(ids["Aki300"]), std::string::npos) << listed.out;

  // Changes need a reason and a selection; one id that is not there is an error.
  EXPECT_EQ(Cli({"clear", "--flagged", "--db", db}).status, 2);
  EXPECT_EQ(Cli({"hide", "--reason", "x", "--db", db}).status, 2);
  EXPECT_EQ(Cli({"hide", std::string(32, 'a'), "--reason", "x", "--db", db}).status, 1);
  EXPECT_EQ(Cli({"hide", "--from", "yesterday", "--reason", "x", "--db", db}).status, 2);

  CliRun cleared =
      Cli({"clear", ids["Bot900"], "--reason", "a fast player, seen live", "--db", db});
  ASSERT_EQ(cleared.status, 0) << cleared.out;
  EXPECT_EQ(board(), (std::vector<std::string>{"Bot", "Cho", "Aki"}));
  // Many at once: by name, then back by time range.
  ASSERT_EQ(Cli({"hide", "--name", "Bot", "--reason", "scripted", "--db", db}).status, 0);
  EXPECT_EQ(board(), (std::vector<std::string>{"Cho", "Aki"}));
  Reply resend = Call(s.Client(), "POST", "/v1/games/" + ids["Bot900"] + "/result",
                      ResultBody("Bot", ReplayFor(1, 0)));
  EXPECT_EQ(resend.status, 410);
  EXPECT_NE(resend.body.find("hidden"), std::string::npos) << resend.body;
  CliRun back = Cli({"unhide", "--from", "2020-01-01", "--to", "2099-01-01T00:00:00Z", "--hidden",
                     "--reason", "all back", "--db", db});
  ASSERT_EQ(back.status, 0) << back.out;
  EXPECT_NE(back.out.find("2 game"), std::string::npos) << back.out;
  EXPECT_EQ(board(), (std::vector<std::string>{"Bot", "Cho", "Aki"}));  // 800 still waits
  // Every change is kept with its reason.
  auto log = s.Db().With([](Connection& c) {
    return c.Query("SELECT action, reason FROM admin_log ORDER BY at, action", {});
  });
  std::multiset<std::string> kept;
  for (const Row& r : log) kept.insert(AsText(r[0]) + ": " + AsText(r[1]));
  EXPECT_EQ(kept,
            (std::multiset<std::string>{"clear: a fast player, seen live", "hide: scripted",
                                        "hide: scripted", "unhide: all back", "unhide: all back"}));
  CliRun all = Cli({"list", "--name", "Bot", "--db", db});
  EXPECT_NE(all.out.find("last: unhide: all back"), std::string::npos) << all.out;
}

TEST(Backup, ACopyTakenUnderSubmissionsHoldsEveryAnsweredGame) {
  const std::string db = FreshTarget(Backend::kSqlite);
  ServerProcess server(db);
  std::mutex mu;
  std::vector<std::string> answered;
  std::atomic<bool> stop{false};
  std::vector<std::thread> senders;
  for (int t = 0; t < 3; ++t)
    senders.emplace_back([&, t] {
      httplib::Client c("127.0.0.1", server.Port());
      c.set_read_timeout(30, 0);
      for (int i = 0; !stop; ++i) {
        Reply g = Call(c, "POST", "/v1/games", NewGameBody(1 + t));
        if (g.status != 201) continue;
        std::this_thread::sleep_for(110ms);
        Reply r = Call(c, "POST", "/v1/games/" + g.json["id"].get<std::string>() + "/result",
                       ResultBody("b", ReplayFor(1 + t, g.json["seed"], {10 + i, 2, false, 100})));
        if (r.status == 200) {
          std::lock_guard<std::mutex> lock(mu);
          answered.push_back(g.json["id"]);
        }
      }
    });
  const std::string dir = std::filesystem::path(db).parent_path().string();
  for (int round = 0; round < 3; ++round) {
    // Wait for some answers first, so each copy has games to find.
    for (std::size_t want = 5 * (round + 1);;) {
      {
        std::lock_guard<std::mutex> lock(mu);
        if (answered.size() >= want) break;
      }
      std::this_thread::sleep_for(20ms);
    }
    std::vector<std::string> before;
    {
      std::lock_guard<std::mutex> lock(mu);
      before = answered;
    }
    const std::string copy = dir + "/copy.sqlite";
    CliRun r = Cli({"backup", copy, "--db", db});
    ASSERT_EQ(r.status, 0) << r.out;
    // Restored: the copy is a database the service opens, with every game answered before.
    const std::string restored = dir + "/restored-" + std::to_string(round) + ".sqlite";
    std::filesystem::copy_file(copy, restored);
    Pool pool(restored);
    pool.With([](Connection& c) { Migrate(c); });
    auto check = pool.With([](Connection& c) { return c.Query("PRAGMA integrity_check", {}); });
    EXPECT_EQ(AsText(check[0][0]), "ok");
    for (const std::string& id : before) {
      auto rows = pool.With(
          [&](Connection& c) { return c.Query("SELECT finished FROM games WHERE id = $1", {id}); });
      ASSERT_EQ(rows.size(), 1u) << id;
      EXPECT_FALSE(IsNull(rows[0][0])) << id;
    }
  }
  stop = true;
  for (auto& t : senders) t.join();
  // No half-written copy is left beside it.
  for (const auto& e : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(e.path().string().find(".part-"), std::string::npos) << e.path();
  EXPECT_NE(Cli({"backup", dir + "/x.sqlite", "--db", dir + "/none.sqlite"}).status, 0);
}

TEST(Backup, DeletedGamesGiveTheirSpaceBack) {
  LocalServer s(Backend::kSqlite);
  auto pages = [&] {
    return s.Db().With([](Connection& c) { return AsInt(c.Query("PRAGMA page_count", {})[0][0]); });
  };
  const std::int64_t empty = pages();
  std::vector<std::thread> issuers;
  for (int t = 0; t < 4; ++t)
    issuers.emplace_back([&] {
      httplib::Client c("127.0.0.1", s.Port());
      for (int i = 0; i < 300; ++i) Call(c, "POST", "/v1/games", NewGameBody(1));
    });
  for (auto& t : issuers) t.join();
  const std::int64_t full = pages();
  ASSERT_GT(full, empty + 10);
  // A day on, the next issue purges the games never sent, and the file shrinks.
  s.Advance(25LL * 3600 * 1000);
  s.Issue(1);
  EXPECT_LT(pages(), empty + (full - empty) / 4);
}

// Commits copy the log back into the file past SQLite's mark; were it never done, the log would
// grow without end and the file would stay as it was created.
TEST(Backup, TheLogIsCopiedBackIntoTheFile) {
  const std::string path = FreshTarget(Backend::kSqlite);
  Pool pool(path);
  pool.Write([](Connection& c) { c.Exec("CREATE TABLE filler (v TEXT NOT NULL)", {}); });
  const std::string row(2000, 'x');
  for (int t = 0; t < 300; ++t)
    pool.Write([&](Connection& c) {
      for (int i = 0; i < 10; ++i) c.Exec("INSERT INTO filler (v) VALUES ($1)", {row});
    });
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (std::filesystem::file_size(path) < 3'000'000 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(10ms);
  EXPECT_GE(std::filesystem::file_size(path), 3'000'000u);
}

TEST(Unit, TheSystemdUnitIsSandboxedAndBounded) {
  std::ifstream in(MIKIWAME_SERVER_UNIT);
  std::string unit((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(std::regex_search(unit, std::regex("\nMemoryMax=[0-9]+[KMG]\n")));
  EXPECT_TRUE(std::regex_search(unit, std::regex("\nTasksMax=[0-9]+\n")));
  FILE* p = popen(
      "systemd-analyze security --offline=true --no-pager '" MIKIWAME_SERVER_UNIT "' 2>&1", "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex("Overall exposure level for [^:]+: ([0-9.]+)")))
      << out;
  EXPECT_LE(std::stod(m[1]), 2.0) << out;
}

}  // namespace
}  // namespace mikiwame::server::testing

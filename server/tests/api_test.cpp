// The API on both databases: the same cases, run once on SQLite and once on PostgreSQL.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "game/daily_clock.h"
#include "harness.h"

namespace mikiwame::server::testing {
namespace {

class Api : public ::testing::TestWithParam<Backend> {
 protected:
  LocalServer s{GetParam()};

  Reply Submit(const std::string& id, const std::string& name, const std::string& replay) {
    return Call(s.Client(), "POST", "/v1/games/" + id + "/result", ResultBody(name, replay));
  }
  Reply Get(const std::string& path) { return Call(s.Client(), "GET", path); }
};

TEST_P(Api, IssuedGamesAreVerifiedRankedAndWatchable) {
  struct Game {
    int difficulty;
    Play play;
    const char* name;
    int rank_when_sent;
  };
  // Equal scores keep the order they were reached in; a cleared game is stage "ALL".
  const Game games[] = {
      {1, {500, 5}, "Rik", 1},
      {1, {1500, 15}, "山田", 1},
      {1, {500, 5}, "second 500", 3},
      {1, {2600, 25, true}, "全部", 1},
      {2, {100, 2}, "other difficulty", 1},
  };
  std::vector<std::pair<std::string, std::string>> sent;  // id, replay
  for (const Game& g : games) {
    auto [id, seed] = s.Issue(g.difficulty);
    std::string replay = ReplayFor(g.difficulty, seed, g.play);
    s.Advance(g.play.play_ms);
    Reply r = Submit(id, g.name, replay);
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.json["score"], g.play.score);
    EXPECT_EQ(r.json["stage"], g.play.cleared ? "ALL" : std::to_string(g.play.stage));
    EXPECT_EQ(r.json["rank"], g.rank_when_sent) << g.name;
    sent.emplace_back(id, replay);
  }

  Reply ranking = Get("/v1/ranking/1");
  ASSERT_EQ(ranking.status, 200);
  const auto& e = ranking.json["entries"];
  ASSERT_EQ(e.size(), 4u);
  const char* order[] = {"全部", "山田", "Rik", "second 500"};
  const int ids[] = {3, 1, 0, 2};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(e[i]["rank"], i + 1);
    EXPECT_EQ(e[i]["name"], order[i]);
    EXPECT_EQ(e[i]["game"], sent[ids[i]].first);
  }
  EXPECT_EQ(e[0]["stage"], "ALL");
  EXPECT_EQ(e[0]["date"].get<std::string>().size(), 24u);

  // Paging keeps the ranks of the whole table.
  Reply page = Get("/v1/ranking/1?offset=2&limit=1");
  ASSERT_EQ(page.json["entries"].size(), 1u);
  EXPECT_EQ(page.json["entries"][0]["rank"], 3);
  EXPECT_EQ(page.json["entries"][0]["name"], "Rik");
  EXPECT_EQ(Get("/v1/ranking/2").json["entries"].size(), 1u);
  EXPECT_EQ(Get("/v1/ranking/3").json["entries"].size(), 0u);

  // The stored replay comes back byte for byte.
  Reply replay = Get("/v1/games/" + sent[1].first + "/replay");
  ASSERT_EQ(replay.status, 200);
  EXPECT_EQ(replay.body, sent[1].second);

  // Hidden by the administrator: out of the ranking and its replay gone; shown again, back.
  ASSERT_TRUE(s.Svc().SetHidden(sent[1].first, true));
  Reply after = Get("/v1/ranking/1");
  ASSERT_EQ(after.json["entries"].size(), 3u);
  EXPECT_EQ(after.json["entries"][1]["name"], "Rik");
  EXPECT_EQ(after.json["entries"][1]["rank"], 2);
  EXPECT_EQ(Get("/v1/games/" + sent[1].first + "/replay").status, 404);
  ASSERT_TRUE(s.Svc().SetHidden(sent[1].first, false));
  EXPECT_EQ(Get("/v1/ranking/1").json["entries"].size(), 4u);
  EXPECT_FALSE(s.Svc().SetHidden(std::string(32, 'a'), true));
}

// Pages are answered again from memory for a moment. The sender sees its own game at once;
// a change made elsewhere (another process, the command line) shows once the moment is over,
// and a clock set back does not keep a page.
TEST_P(Api, RankingPagesFromMemoryStayWithinTheirBound) {
  const std::int64_t ttl = Rules{}.ranking_cache_ms;
  ASSERT_GT(ttl, 0);
  ASSERT_LE(ttl, 1000);
  auto [id, seed] = s.Issue(1);
  s.Advance(Play{}.play_ms);
  EXPECT_EQ(Get("/v1/ranking/1").json["entries"].size(), 0u);
  ASSERT_EQ(Submit(id, "Rik", ReplayFor(1, seed)).status, 200);
  EXPECT_EQ(Get("/v1/ranking/1").json["entries"].size(), 1u);

  auto set_hidden_elsewhere = [&](int hidden) {
    s.Db().With([&](Connection& c) {
      InTransaction(c, [&] {
        c.Exec("UPDATE games SET hidden = $2 WHERE id = $1", {id, std::int64_t{hidden}});
      });
    });
  };
  set_hidden_elsewhere(1);
  s.Advance(ttl - 1);
  EXPECT_EQ(Get("/v1/ranking/1").json["entries"].size(), 1u);  // still the page read before
  s.Advance(1);
  EXPECT_EQ(Get("/v1/ranking/1").json["entries"].size(), 0u);

  set_hidden_elsewhere(0);
  s.Advance(-60 * 1000);
  EXPECT_EQ(Get("/v1/ranking/1").json["entries"].size(), 1u);
}

TEST_P(Api, TimingRules) {
  struct Case {
    const char* what;
    std::int64_t wait_ms;  // after issue
    Play play;
    int status;
  };
  const std::int64_t day = 24LL * 3600 * 1000;
  const Case cases[] = {
      {"sent as soon as its play could have passed", 2000, {500, 5, false, 2000}, 200},
      {"claims more play than time passed", 1999, {500, 5, false, 2000}, 422},
      {"a day after issue", day, {500, 5, false, 2000}, 200},
      {"a day and a millisecond", day + 1, {500, 5, false, 2000}, 410},
      {"slowest answer a person is refused at", 5000, {500, 5, false, 2000, 249}, 422},
      {"fastest answer taken", 5000, {500, 5, false, 2000, 250}, 200},
  };
  for (const Case& c : cases) {
    auto [id, seed] = s.Issue(3);
    s.Advance(c.wait_ms);
    std::int64_t before = s.RankedRows();
    Reply r = Submit(id, "t", ReplayFor(3, seed, c.play));
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    EXPECT_EQ(s.RankedRows(), before + (c.status == 200 ? 1 : 0)) << c.what;
    if (c.status != 200) {
      EXPECT_TRUE(r.json.contains("error")) << c.what;
    }
  }
}

TEST_P(Api, ConcurrentSubmissionsOfOneGameRankItOnce) {
  auto [id, seed] = s.Issue(2);
  s.Advance(5000);
  const std::string body = ResultBody("twice", ReplayFor(2, seed, {700, 7}));
  std::vector<Reply> replies(8);
  std::vector<std::thread> threads;
  for (auto& r : replies)
    threads.emplace_back([&, port = s.Port()] {
      httplib::Client cli("127.0.0.1", port);
      r = Call(cli, "POST", "/v1/games/" + id + "/result", body);
    });
  for (auto& t : threads) t.join();
  for (const Reply& r : replies) {
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.json["score"], 700);
    EXPECT_EQ(r.json["rank"], 1);
  }
  EXPECT_EQ(s.RankedRows(), 1);
}

TEST_P(Api, SeedsAreFreshAndHealthAnswers) {
  std::set<std::uint32_t> seeds;
  std::set<std::string> ids;
  for (int i = 0; i < 50; ++i) {
    auto [id, seed] = s.Issue(1 + i % 3);
    seeds.insert(seed);
    ids.insert(id);
  }
  EXPECT_EQ(seeds.size(), 50u);
  EXPECT_EQ(ids.size(), 50u);
  EXPECT_EQ(Get("/v1/health").status, 200);
}

TEST_P(Api, GamesLeftUnfinishedPastTheirDayArePurgedOnIssue) {
  const std::int64_t day = 24LL * 3600 * 1000;
  auto [stale, stale_seed] = s.Issue(1);
  auto [ranked, ranked_seed] = s.Issue(1);
  s.Advance(5000);
  ASSERT_EQ(Submit(ranked, "kept", ReplayFor(1, ranked_seed, {500, 5})).status, 200);
  s.Advance(day - 5000);
  auto [young, young_seed] = s.Issue(2);  // the stale game is still within its day
  EXPECT_EQ(s.AllRows(), 3);
  s.Advance(30 * 1000 + 1);
  s.Issue(2);  // past the day, but within a minute of the last purge
  EXPECT_EQ(s.AllRows(), 4);
  s.Advance(30 * 1000);
  s.Issue(3);
  EXPECT_EQ(s.AllRows(), 4) << "only the stale game goes";
  EXPECT_EQ(Submit(stale, "late", ReplayFor(1, stale_seed, {500, 5})).status, 404);
  EXPECT_EQ(s.RankedRows(), 1);
  s.Advance(5000);
  EXPECT_EQ(Submit(young, "young", ReplayFor(2, young_seed, {500, 5})).status, 200);
}

TEST_P(Api, MigrationIsIdempotentAndRefusesANewerSchema) {
  s.Db().With([](Connection& c) { Migrate(c); });
  s.Db().With([](Connection& c) {
    InTransaction(
        c, [&] { c.Exec("INSERT INTO schema_version (version, applied) VALUES (99, 0)", {}); });
  });
  EXPECT_THROW(s.Db().With([](Connection& c) { Migrate(c); }), std::runtime_error);
}

// Writers at the same moment may share a transaction: each is answered only once its work is
// committed, and one writer's failure undoes its own work alone.
TEST_P(Api, WritersTogetherKeepTheirOwnOutcomes) {
  s.Db().Write([](Connection& c) {
    c.Exec("INSERT INTO settings (name, value) VALUES ('taken', 'x')", {});
  });
  constexpr int kWriters = 24;
  enum Kind { kKept, kClash, kThrown };
  std::vector<int> outcome(kWriters, -1);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kWriters; ++i)
    threads.emplace_back([&, i] {
      const std::string name = i % 3 == kClash ? "taken" : "w" + std::to_string(i);
      ++ready;
      while (ready.load() < kWriters) std::this_thread::yield();
      try {
        s.Db().Write([&](Connection& c) {
          c.Exec("INSERT INTO settings (name, value) VALUES ($1, 'v')", {name});
          if (i % 3 == kThrown) throw std::runtime_error("after its insert");
        });
        outcome[i] = kKept;
      } catch (const DbConflict&) {
        outcome[i] = kClash;
      } catch (const std::runtime_error&) {
        outcome[i] = kThrown;
      }
    });
  for (auto& t : threads) t.join();
  // Read through a pool of its own: what it sees is committed.
  Pool other(s.Db().Target());
  for (int i = 0; i < kWriters; ++i) {
    EXPECT_EQ(outcome[i], i % 3) << "writer " << i;
    const auto rows = other.With([&](Connection& c) {
      return c.Query("SELECT value FROM settings WHERE name = $1", {"w" + std::to_string(i)});
    });
    EXPECT_EQ(rows.size(), i % 3 == kKept ? 1u : 0u) << "writer " << i;
  }
}

TEST(ReadPool, RankingsAndReplaysAreReadFromTheReplicaAndSendersGetTheMainRank) {
  LocalServer s{Backend::kPostgres};
  // A second database stands in for a replica that has not caught up yet.
  Pool replica(FreshTarget(Backend::kPostgres));
  replica.With([](Connection& c) { Migrate(c); });
  s.Svc().SetReadPool(&replica);
  auto [id, seed] = s.Issue(1);
  s.Advance(5000);
  Reply r = Call(s.Client(), "POST", "/v1/games/" + id + "/result",
                 ResultBody("main", ReplayFor(1, seed)));
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json["rank"], 1);
  EXPECT_EQ(s.RankedRows(), 1);
  EXPECT_EQ(Call(s.Client(), "GET", "/v1/ranking/1").json["entries"].size(), 0u);
  EXPECT_EQ(Call(s.Client(), "GET", "/v1/games/" + id + "/replay").status, 404);
  EXPECT_EQ(Call(s.Client(), "GET", "/v1/health").status, 200);
  s.Svc().SetReadPool(nullptr);
  EXPECT_EQ(Call(s.Client(), "GET", "/v1/ranking/1").json["entries"].size(), 1u);
}

// When a page expires under load, one caller reads it and the others take its answer: the
// table is locked so the reads pile up, and PostgreSQL shows how many of them wait.
TEST(RankingRefresh, ABurstOfReadsOnAnExpiredPageMakesOneDatabaseRead) {
  LocalServer s{Backend::kPostgres};
  auto [id, seed] = s.Issue(1);
  s.Advance(5000);
  ASSERT_EQ(
      Call(s.Client(), "POST", "/v1/games/" + id + "/result", ResultBody("Rik", ReplayFor(1, seed)))
          .status,
      200);
  ASSERT_EQ(s.Svc().Ranking("1", "", "").status, 200);
  s.Advance(Rules{}.ranking_cache_ms);

  auto locker = OpenPostgres(s.Db().Target());
  auto watcher = OpenPostgres(s.Db().Target());
  auto waiting = [&] {
    return AsInt(
        watcher->Query("SELECT COUNT(*) FROM pg_stat_activity WHERE"
                       " wait_event_type = 'Lock' AND datname = current_database()",
                       {})[0][0]);
  };
  locker->Begin();
  locker->Exec("LOCK TABLE games IN ACCESS EXCLUSIVE MODE", {});
  constexpr int kReaders = 6;
  std::atomic<int> started{0};
  std::vector<Answer> answers(kReaders);
  std::vector<std::thread> readers;
  for (int i = 0; i < kReaders; ++i) {
    readers.emplace_back([&, i] {
      ++started;
      answers[i] = s.Svc().Ranking("1", "", "");
    });
  }
  while (started < kReaders || waiting() == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // time for any others to arrive
  EXPECT_EQ(waiting(), 1);
  locker->Rollback();
  for (auto& t : readers) t.join();
  for (const Answer& a : answers) {
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(nlohmann::json::parse(a.text)["entries"].size(), 1u);
  }
}

// Boards by period on Japan's clock, across its midnight; the daily board takes a day's game
// only on its day, once.
TEST_P(Api, BoardsByPeriodAndTheDailyBoard) {
  const std::int32_t today = learn::DayAt(1'800'000'000);  // the harness's clock
  Reply daily = Get("/v1/daily");
  ASSERT_EQ(daily.status, 200) << daily.body;
  EXPECT_EQ(daily.json["number"], today);
  EXPECT_EQ(daily.json["date"], learn::DateOfDay(today));

  auto issueDaily = [&] {
    Reply r = Call(s.Client(), "POST", "/v1/games", R"({"daily":true})");
    EXPECT_EQ(r.status, 201) << r.body;
    EXPECT_EQ(r.json["seed"], learn::DailySeed(today));
    EXPECT_EQ(r.json["daily"], today);
    return r.json["id"].get<std::string>();
  };
  const std::string a = issueDaily(), b = issueDaily(), late = issueDaily();
  auto [plain, plainSeed] = s.Issue(1);
  s.Advance(5000);
  const std::uint32_t seed = learn::DailySeed(today);
  Reply first = Submit(a, "朝", ReplayFor(learn::kDailyLevel, seed, {800, 8}));
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.json["rank"], 1);
  // A second send of the same issued game answers the first outcome and adds nothing.
  Reply again = Submit(a, "朝", ReplayFor(learn::kDailyLevel, seed, {2000, 20}));
  EXPECT_EQ(again.json["score"], 800);
  EXPECT_EQ(Submit(b, "昼", ReplayFor(learn::kDailyLevel, seed, {500, 5})).json["rank"], 2);
  EXPECT_EQ(Submit(late, "x", ReplayFor(learn::kDailyLevel, learn::DailySeed(today - 1))).status,
            422)
      << "another day's grids";
  EXPECT_EQ(Submit(plain, "p", ReplayFor(1, plainSeed)).status, 200);

  auto board = [&](const std::string& which, const std::string& period) {
    Reply r = Get("/v1/ranking/" + which + (period.empty() ? "" : "?period=" + period));
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json["entries"].size();
  };
  EXPECT_EQ(board("daily", "day"), 2u);
  EXPECT_EQ(board("1", "day"), 1u);

  // Past Japan's midnight: the day's game left unsent is refused, today's boards start empty,
  // and the week and all time keep what came before.
  s.Advance(learn::DayStart(today + 1) * 1000 - 1'800'000'005'000 + 1000);
  EXPECT_EQ(Get("/v1/daily").json["number"], today + 1);
  EXPECT_EQ(Submit(late, "遅", ReplayFor(learn::kDailyLevel, seed)).status, 410);
  ASSERT_EQ(learn::WeekStartDay(today + 1) <= today, true) << "the test's day ends a week";
  const struct {
    const char* which;
    const char* period;
    std::size_t entries;
  } boards[] = {{"daily", "day", 0}, {"daily", "week", 2}, {"daily", "all", 2}, {"daily", "", 2},
                {"1", "day", 0},     {"1", "week", 1},     {"1", "", 1}};
  for (const auto& c : boards)
    EXPECT_EQ(board(c.which, c.period), c.entries) << c.which << c.period;
  EXPECT_EQ(Get("/v1/ranking/1?period=month").status, 400);
  EXPECT_EQ(Call(s.Client(), "POST", "/v1/games", R"({"daily":true,"difficulty":1})").status, 400);
}

INSTANTIATE_TEST_SUITE_P(Db, Api, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         [](const auto& info) { return BackendName(info.param); });

}  // namespace
}  // namespace mikiwame::server::testing

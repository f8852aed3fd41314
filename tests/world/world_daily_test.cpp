// The day's set on the desktop with the world ranking's service on this machine (in this
// process, SQLite in a temporary folder, the real checker, its clock the test's): a day's game
// played by the headless player from the title gets the service's daily game, is sent, ranked
// and marked on the boards the world scene reads, each period its own; an archive day and a
// second play stay at home.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/Unit1.h"
#include "app/world/world_desk.h"
#include "app/world_panel.h"
#include "harness.h"
#include "platform/backend.h"
#include "platform/headless/files.h"
#include "platform/http.h"
#include "platform/messages.h"
#include "replay/backends.h"
#include "replay/format.h"
#include "replay/testing/headless_player.h"
#include "server/verifier.h"
#include "server/verify_pool.h"

namespace {

using mikiwame::server::Checker;
using mikiwame::server::PeekReplay;
using mikiwame::server::PoolOptions;
using mikiwame::server::Rules;
using mikiwame::server::VerifyPool;
using mikiwame::server::testing::Backend;
using mikiwame::server::testing::LocalServer;
using replay::testing::Answer;

class DailyOnService : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(
        desk.Change({true, "http://127.0.0.1:" + std::to_string(s.Port()), platform::Sjis("毎朝")}),
        "");
  }

  // The headless player's games are scripted and would wait for review, unserved.
  static Rules Unreviewed() {
    Rules rules = LocalServer::Uncapped();
    rules.review_threshold = 1000;
    return rules;
  }

  // A day's game from the title, `daysBack` before today, `right` stages then a miss, hooked
  // to the desk as the program hooks it.
  replay::testing::Run PlayDay(int daysBack, int right,
                               const std::function<void(TForm1&)>& atEnd = {}) {
    replay::testing::Plan plan;
    plan.daily = true;
    plan.daysBack = daysBack;
    plan.calendar = now;
    plan.answers.assign(static_cast<std::size_t>(right), Answer{Answer::Right, 700});
    plan.answers.push_back(Answer{Answer::Wrong, 500});
    plan.files =
        dailyFile.empty() ? decltype(plan.files){} : decltype(plan.files){{"daily.tsv", dailyFile}};
    plan.recording = [this](replay::RecordingBackend& r) {
      r.dailyAtPress = [this](std::uint32_t seed) {
        if (Form1->FirstPlayOfToday()) desk.DailyAtPress(seed);
      };
      r.onFinished = [this](const replay::Replay& game) {
        // The game took its time on both clocks.
        s.Advance(60 * 1000);
        now += 60;
        desk.Finished(game.start.difficulty, game.start.seed, game.outcome.name,
                      replay::Encode(game));
      };
    };
    plan.atEnd = atEnd;
    replay::testing::Run run = replay::testing::PlayPlan(plan, true);
    dailyFile = run.dailyFile.empty() ? dailyFile : run.dailyFile;
    return run;
  }

  VerifyPool workers{PoolOptions{1, 30, 512, MIKIWAME_SERVER_EXE, 30}};
  LocalServer s{Backend::kSqlite, LocalServer::Quiet(),
                Checker([this](std::string_view r) { return workers.Verify(r); }, PeekReplay),
                Unreviewed()};
  std::int64_t now = 1'800'000'000;  // the service's clock, in seconds: day #15
  platform::headless::MemoryFiles files;
  std::unique_ptr<platform::HttpClient> http = platform::CreateCurlHttp();
  world::Desk desk{files, *http, [this] { return now; }, false};
  std::string dailyFile;  // the player's daily.tsv between games
};

TEST_F(DailyOnService, TodaysGameIsRankedAndMarkedOnTheDaysBoardsOnly) {
  struct Seen {
    int board = 0;
    WorldPeriod period = WorldPeriod::All;
    std::size_t rows = 0;
    bool own = false;
    int lime = 0;  // the own row's colour, as drawn
  } seen;
  const auto run = PlayDay(0, 2, [&](TForm1& f) {
    // The world scene on the day's board of today, by its keys.
    SetWorldPanel(&desk);
    f.scene = Scene::Title;
    f.EnterWorld();
    f.WorldKey(platform::Key::D);
    f.WorldKey(platform::Key::P);
    const WorldView v = desk.View(f.world.difficulty, f.world.period);
    seen = {f.world.difficulty, f.world.period, v.rows.size(), !v.rows.empty() && v.rows[0].own};
    platform::TCanvas& c = f.backBuffer->Canvas();
    c.Brush.Style = platform::bsSolid;
    c.Brush.Color = platform::clBlack;
    c.FillRect({0, 0, 640, 480});
    f.DrawWorld();
    for (int y = 112; y < 140; ++y)
      for (int x = 0; x < 640; ++x) seen.lime += c.Pixel(x, y) == platform::clLime;
    SetWorldPanel(nullptr);
  });
  ASSERT_GT(run.score, 0);
  EXPECT_EQ(desk.View(kWorldDailyBoard).outcome, platform::messages::WorldSent(1, run.score));
  EXPECT_EQ(seen.board, kWorldDailyBoard);
  EXPECT_EQ(seen.period, WorldPeriod::Day);
  EXPECT_EQ(seen.rows, 1u);
  EXPECT_TRUE(seen.own);
  EXPECT_GT(seen.lime, 20) << "the player's own row is not drawn as such";

  // Each board asked reads its own: the day's set's over every period, a difficulty's none.
  struct Case {
    int board;
    WorldPeriod period;
    std::size_t rows;
  } cases[] = {{kWorldDailyBoard, WorldPeriod::Week, 1},
               {kWorldDailyBoard, WorldPeriod::All, 1},
               {1, WorldPeriod::Day, 0},
               {1, WorldPeriod::All, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.board * 10 + static_cast<int>(k.period));
    desk.Show(k.board, k.period);
    const WorldView v = desk.View(k.board, k.period);
    ASSERT_EQ(v.state, WorldState::Shown);
    ASSERT_EQ(v.rows.size(), k.rows);
    if (k.rows) {
      EXPECT_EQ(v.rows[0].score, run.score);
      EXPECT_EQ(v.rows[0].name, platform::Sjis("毎朝"));
      EXPECT_TRUE(v.rows[0].own);
    }
    EXPECT_EQ(v.place, "");
  }

  // The next day, today's board is empty and the week's still holds it.
  s.Advance(24 * 3600 * 1000);
  now += 24 * 3600;
  desk.Show(kWorldDailyBoard, WorldPeriod::Day);
  EXPECT_EQ(desk.View(kWorldDailyBoard, WorldPeriod::Day).rows.size(), 0u);
}

TEST_F(DailyOnService, AnArchiveDayAndASecondPlayAskNothingAndSendNothing) {
  PlayDay(0, 1);
  ASSERT_EQ(s.RankedRows(), 1);
  const std::int64_t issued = s.AllRows();
  for (int daysBack : {0, 1}) {
    SCOPED_TRACE(daysBack);
    const auto run = PlayDay(daysBack, 2);
    ASSERT_TRUE(run.replay.has_value());
    EXPECT_EQ(s.AllRows(), issued) << "a daily game was issued";
    EXPECT_EQ(s.RankedRows(), 1);
  }
}

}  // namespace

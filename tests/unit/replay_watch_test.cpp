// Watching a replay: the game plays on the window's platform at the recorded pace, marked in
// the caption, stops at the watcher's first key, and writes no file.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/Unit1.h"
#include "app/program.h"
#include "fake/fake_backend.h"
#include "platform/system.h"
#include "replay/game.h"
#include "replay/shelf.h"
#include "replay/testing/headless_player.h"
#include "resources/builtin.h"

namespace {

using replay::testing::Answer;
using replay::testing::Device;
using replay::testing::Plan;

// What the window's platform saw, taken as the watch takes it down.
struct Seen {
  std::string caption;
  int presents = 0;
  bool fileWritten = false;
  std::uint32_t end = 0;
};

class Window : public fake::FakeBackend {
 public:
  explicit Window(Seen& seen) : seen_(seen) {
    programPath = std::string(MIKIWAME_DATA_DIR) + "mikiwame";
  }
  ~Window() override {
    seen_.caption = window.caption;
    seen_.presents = presents;
    seen_.fileWritten = !memory.files.empty();
    seen_.end = now;
  }

 private:
  Seen& seen_;
};

const replay::Replay& RankedGame() {
  static const replay::Replay r = [] {
    Plan p;
    p.difficulty = 3;
    // Seven quick stages rank on 鬼畜's default table.
    p.answers.assign(7, Answer{Answer::Right, 300, Device::Mouse});
    p.answers.push_back(Answer{Answer::Wrong, 300, Device::Mouse});
    p.name = "観客";
    return *replay::testing::PlayPlan(p, true).replay;
  }();
  return r;
}

TEST(ReplayWatch, PlaysAtTheRecordedPaceMarkedAndStopsAtTheWatchersKey) {
  const replay::Replay& game = RankedGame();
  ASSERT_GT(game.outcome.rank, 0);
  const std::uint32_t start = 1000;  // the headless clock's first reading
  const struct {
    const char* what;
    std::uint32_t keyAfterMs;  // 0: no key
  } cases[] = {{"watched to the end", 0}, {"stopped by a key", 2000}};
  std::uint32_t fullLength = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Seen seen;
    auto window = std::make_unique<Window>(seen);
    if (c.keyAfterMs) window->PressKey(platform::Key::Space, start + c.keyAfterMs);
    EXPECT_EQ(replay::Watch(game, std::move(window)), "");
    EXPECT_NE(seen.caption.find("リプレイ"), std::string::npos) << seen.caption;
    EXPECT_GT(seen.presents, 0);
    EXPECT_FALSE(seen.fileWritten);
    if (!c.keyAfterMs) {
      // The window's clock ran at least as long as the game did when it was played.
      fullLength = seen.end - start;
      const replay::VerifyResult played =
          replay::Verify(replay::Encode(game), {std::string(MIKIWAME_DATA_DIR) + "mikiwame"});
      ASSERT_TRUE(played.ok) << played.reason;
      EXPECT_GE(fullLength, played.playedMs);
    } else {
      EXPECT_LT(seen.end - start, fullLength / 2);
      EXPECT_GE(seen.end - start, c.keyAfterMs);
    }
  }
}

TEST(ReplayWatch, AReplayOfOtherStageSetsIsRefusedUnplayed) {
  replay::Replay other = RankedGame();
  other.identity ^= 1;
  Seen seen;
  EXPECT_EQ(replay::Watch(other, std::make_unique<Window>(seen)), "unknown stage sets or rules");
  EXPECT_EQ(seen.presents, 0);
}

// A game running on the fake platform under the recorder, as the desktop runs it, showing the
// ranking of 鬼畜 from the settings.
class WatchHere : public ::testing::Test {
 protected:
  void SetUp() override {
    RankedGame();  // played on a platform of its own, before this one is installed
    auto fake = std::make_unique<fake::FakeBackend>();
    fake->programPath = std::string(MIKIWAME_DATA_DIR) + "mikiwame";
    os = fake.get();
    auto recorded = replay::RecordGames(std::move(fake));
    recorder = recorded.get();
    platform::SetBackend(std::move(recorded));
    resources::RegisterBuiltInResources();
    app = std::make_unique<platform::TApplication>();
    platform::Application = app.get();
    app->Title = "見極王";
    app->CreateForm(Form1);
    form = Form1;
    form->WriteDataFile();
    form->scene = Scene::SettingsRankingHard;
    os->onPresent = [this](const platform::TBitmap& b) {
      shown = replay::testing::FrameHash(b);
      if (os->window.caption.find("リプレイ") != std::string::npos) ++replayFrames;
    };
    Frames(3);
  }
  void TearDown() override {
    SetReplayWatcher(nullptr);
    app->DestroyMainForm();
    platform::Application = nullptr;
    platform::SetBackend(nullptr);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      bool done = true;
      form->AppIdle(form, done);
    }
  }
  // Whatever of the running game the watching could disturb.
  std::string State() const {
    std::string s;
    auto add = [&](auto v) { s += std::to_string(v) + " "; };
    const platform::TForm::PointerState p = form->Pointer();
    for (int v : {static_cast<int>(form->scene), form->hoverItem, form->musicOn, form->fullScreen,
                  form->play.difficulty, form->play.score, form->play.stage, form->bg.x, form->bg.y,
                  form->bg.phase, static_cast<int>(form->nav.scene), form->nav.cell,
                  static_cast<int>(p.held), p.last.x, p.last.y}) {
      add(v);
    }
    for (int d = 1; d <= 3; ++d) {
      for (int r = 0; r < 3; ++r) add(form->ranking.score[d][r]), s += form->ranking.name[d][r];
    }
    const fake::WindowState& w = os->window;
    s += "|" + w.caption + " " + std::to_string(w.bordered) + std::to_string(w.onTop) + " ";
    for (int v : {w.clientW, w.clientH, w.left, w.top}) add(v);
    for (const std::string& d : os->displayLog) s += d + ",";
    for (const auto& [path, bytes] : os->memory.files) s += path + "=" + bytes + ";";
    add(platform::RandState());
    add(shown);
    add(static_cast<int>(form->MediaPlayer1.Mode()));
    return s;
  }

  fake::FakeBackend* os = nullptr;
  replay::RecordingBackend* recorder = nullptr;
  std::unique_ptr<platform::TApplication> app;
  TForm1* form = nullptr;
  std::uint64_t shown = 0;
  int replayFrames = 0;
};

TEST_F(WatchHere, PlaysInTheRunningWindowAndPutsTheGameBackAsItStood) {
  const replay::Replay& game = RankedGame();
  const struct {
    const char* what;
    int stopAfterMs;  // 0: watched to its end
    bool close;       // the watcher closes the window instead of pressing a key
  } cases[] = {{"watched to the end", 0, false},
               {"stopped by a key", 2000, false},
               {"stopped by the window's close", 2000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = State();
    const std::uint32_t start = os->now;
    replayFrames = 0;
    if (c.stopAfterMs && c.close) os->CloseWindow(start + c.stopAfterMs);
    if (c.stopAfterMs && !c.close) os->PressKey(platform::Key::Space, start + c.stopAfterMs);
    EXPECT_EQ(replay::WatchHere(game), "");
    EXPECT_GT(replayFrames, 10);
    EXPECT_EQ(Form1, form);
    EXPECT_EQ(platform::Application, app.get());
    EXPECT_EQ(&platform::Os(), recorder);
    EXPECT_FALSE(recorder->TakeFinished().has_value());
    // The picture shown again at once is the page's, and so is everything else.
    EXPECT_EQ(State(), before);
    if (c.stopAfterMs) {
      EXPECT_GE(os->now - start, static_cast<std::uint32_t>(c.stopAfterMs));
      EXPECT_LT(os->now - start, c.stopAfterMs + 1000u);
    }
    // The close ends the running game as its own close would, after the watching.
    EXPECT_EQ(app->Terminated(), c.close);
    Frames(2);
  }
}

// The ranking pages' keys 1 to 3, through the game's own message handling, with the desktop's
// shelf of kept replays behind them.
TEST_F(WatchHere, RankingKeysWatchTheirPlacesReplayOrSayThereIsNone) {
  const replay::Replay& game = RankedGame();
  const int d = game.start.difficulty, rank = game.outcome.rank, other = rank % 3 + 1;
  replay::Shelf shelf(os->Files(), "replays/");
  std::string error;
  ASSERT_TRUE(shelf.Keep(game, error)) << error;
  form->ranking.score[d][rank - 1] = game.outcome.score;
  SetReplayWatcher(replay::ShelfWatcher(shelf));
  const std::string none = "見極王|この順位のリプレイはありません。";
  const struct {
    Scene scene;
    int place;
    bool repeat;
    bool watched;
    const char* said;  // the error box, if any
  } cases[] = {
      {SettingsRankingOf(d), rank, false, true, nullptr},
      {GameRankingOf(d), rank, false, true, nullptr},
      {SettingsRankingOf(d), rank, true, false, nullptr},  // a held key
      {SettingsRankingOf(d), other, false, false, none.c_str()},
      {SettingsRankingOf(d % 3 + 1), rank, false, false, none.c_str()},
      {Scene::Title, rank, false, false, nullptr},
      {Scene::Settings, rank, false, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.scene << " key " << c.place << (c.repeat ? " held" : ""));
    form->scene = c.scene;
    Frames(1);
    os->errors.clear();
    replayFrames = 0;
    form->nav.lastFromPad = true;  // the game's own keys would turn this off
    platform::Event key;
    key.type = platform::Event::KeyDown;
    key.key = static_cast<platform::Key>(static_cast<int>(platform::Key::Digit1) + c.place - 1);
    key.repeat = c.repeat;
    os->QueueNow(key);
    Frames(1);
    EXPECT_EQ(replayFrames > 10, c.watched);
    EXPECT_EQ(form->scene, c.scene);
    EXPECT_TRUE(form->nav.lastFromPad) << "the digit reached the game's own keys";
    EXPECT_EQ(os->errors, c.said ? std::vector<std::string>{c.said} : std::vector<std::string>{});
  }
}

TEST_F(WatchHere, AReplayThatCannotPlayLeavesTheGameUntouched) {
  replay::Replay other = RankedGame();
  other.identity ^= 1;
  const std::string before = State();
  EXPECT_EQ(replay::WatchHere(other), "unknown stage sets or rules");
  EXPECT_EQ(replayFrames, 0);
  EXPECT_EQ(State(), before);
  EXPECT_EQ(&platform::Os(), recorder);
}

}  // namespace

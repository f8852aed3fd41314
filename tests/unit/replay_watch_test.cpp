// Watching a replay: the game plays on the window's platform at the recorded pace, marked in
// the caption, stops at the watcher's first key, and writes no file.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fake/fake_backend.h"
#include "replay/game.h"
#include "replay/testing/headless_player.h"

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

}  // namespace

// The game played from the keyboard in a real window, the pointer left outside it: the title,
// the settings and their way back, quitting, and three stages found from the screen.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "e2e/e2e_fixture.h"
#include "e2e/screen_player.h"

namespace e2e {
namespace {

// Drives the game with synthetic input and judges it from screenshots. Two tests press X keys and
// a third writes button names to a FIFO read by the preloaded pad shim. They follow the same
// rhythm: send input, wait until a picture shows its effect, then send more, so a slow frame
// cannot put an answer on the wrong entry or cell. In play, the grid picture gives the odd cell,
// the offset from the centre cell gives the presses, and that picture is kept to recognise the
// stage after it.
constexpr Rgb kYellow{255, 255, 0};
const Rect kMusicLabel{100, 200, 52, 24};
const Rect kMusicOff{270, 200, 52, 27};  // "なし", yellow while music is off
// Lies just below the 440 rows searched for red. A change here tells a new stage from the one just
// answered, since both pass IsGrid.
const Rect kStatusLine{0, 440, 640, 40};

class KeysWindowTest : public RealWindowTest {
 protected:
  // A shown game with the pointer outside its window and the keyboard on it.
  Game& LaunchForKeys(const std::map<std::string, std::string>& env = {}) {
    Game& g = LaunchShown(env);
    // The pointer leaves before the keyboard focus is given, so hovering cannot compete with the
    // keys for the highlight.
    g.Move(-60, -60);
    x_.Focus(g.window());
    // The pointer started over an entry: keys would go on from there until a frame without it.
    EXPECT_FALSE(WaitFor(g,
                         [](const Picture& p) {
                           for (int y : {kEasy, kSettings, kQuit}) {
                             if (EntryOnRed(p, y)) return false;
                           }
                           return true;
                         })
                     .Empty())
        << "an entry stays on red with the pointer outside the window";
    return g;
  }

  // Gives an empty Picture when no frame satisfies pred within ms, so callers test Empty() before
  // going on.
  Picture WaitFor(Game& g, const std::function<bool(const Picture&)>& pred, int ms = 3000) {
    return g.WaitShot(pred, ms);
  }
};

// The way from the centre cell to cell i with the arrows and the edge keys.
std::vector<const char*> KeysTo(int i) {
  std::vector<const char*> keys;
  // Appends the shortest of four ways along one axis, both ends wrapping round. With n = 16, from
  // 8 to 1: 9 steps forward, 7 back, 2 through the first edge key (Home, then one Right) or 15
  // through the last, so Home and Right are chosen. Ties go to the earlier branch.
  auto axis = [&](int from, int to, int n, const char* dec, const char* inc, const char* first,
                  const char* last) {
    int fwd = (to - from + n) % n, back = (from - to + n) % n;
    // The edge key itself counts as one press, hence 1 + to, and 1 + (n - 1 - to) = n - to.
    int viaFirst = 1 + to, viaLast = n - to;
    int best = std::min(std::min(fwd, back), std::min(viaFirst, viaLast));
    if (best == fwd) {
      keys.insert(keys.end(), fwd, inc);
    } else if (best == back) {
      keys.insert(keys.end(), back, dec);
    } else if (best == viaFirst) {
      keys.push_back(first);
      keys.insert(keys.end(), to, inc);
    } else {
      keys.push_back(last);
      keys.insert(keys.end(), n - 1 - to, dec);
    }
  };
  // Cells are numbered down the columns: i / kRows is the column and i % kRows the row, so this is
  // column 8, row 5.
  const int centre = 8 * kRows + 5;
  axis(centre / kRows, i / kRows, kCols, "Left", "Right", "Home", "End");
  axis(centre % kRows, i % kRows, kRows, "Up", "Down", "Prior", "Next");
  // When the odd cell is the centre both axes add nothing, yet some key must be pressed for a
  // highlight to appear. One step out and back ends on the centre.
  if (keys.empty()) keys = {"Right", "Left"};
  return keys;
}

TEST_F(KeysWindowTest, TitleAndSettingsByKeysThenQuit) {
  Game& g = LaunchForKeys();
  x_.PressKey("Down");
  EXPECT_FALSE(WaitFor(g, [](const Picture& p) { return EntryOnRed(p, kEasy); }).Empty())
      << "Down did not put the first entry on red";
  x_.PressKey("Up");  // round the top to "終了"
  EXPECT_FALSE(WaitFor(g, [](const Picture& p) { return EntryOnRed(p, kQuit); }).Empty());
  x_.PressKey("Up");
  ASSERT_FALSE(WaitFor(g, [](const Picture& p) { return EntryOnRed(p, kSettings); }).Empty());
  x_.PressKey("Return");
  // At least 300 aqua pixels means the settings are open and fewer than 100 means they are gone.
  // The gap keeps a borderline count from passing as either.
  ASSERT_FALSE(
      WaitFor(g, [](const Picture& p) { return p.Count(kHeadingCorner, kAqua) >= 300; }).Empty())
      << "Return on \"設定\" did not open the settings";

  x_.PressKey("Down");
  EXPECT_FALSE(
      WaitFor(g, [](const Picture& p) { return p.Count(kMusicLabel, kRed) >= 100; }).Empty())
      << "\"音楽\" never stood on red";
  x_.PressKey("space");
  EXPECT_FALSE(
      WaitFor(g, [](const Picture& p) { return p.Count(kMusicOff, kYellow) >= 30; }).Empty())
      << "Space did not turn the music off";

  x_.PressKey("Escape");
  ASSERT_FALSE(
      WaitFor(g, [](const Picture& p) { return p.Count(kHeadingCorner, kAqua) < 100; }).Empty())
      << "Esc did not go back to the title";
  x_.PressKey("End");
  // Return acts on the highlighted entry, so it waits until the quit entry is seen on red.
  ASSERT_FALSE(WaitFor(g, [](const Picture& p) { return EntryOnRed(p, kQuit); }).Empty());
  x_.PressKey("Return");
  std::optional<int> code = g.process().WaitExit(5000);
  ASSERT_TRUE(code.has_value()) << "Return on \"終了\" did not end the program";
  EXPECT_EQ(*code, 0);
  bool crlf = false;
  std::vector<std::string> lines = CrLfLines(ReadFile(DataPath()), crlf);
  // Stops here on a short file, before index 27 is read.
  ASSERT_EQ(lines.size(), 29u);
  EXPECT_EQ(lines[27], "0") << "the music setting made by keys was not kept";
}

TEST_F(KeysWindowTest, ThreeStagesFoundOnScreenAndAnsweredByKeys) {
  Game& g = LaunchForKeys();
  x_.PressKey("Down");
  ASSERT_FALSE(WaitFor(g, [](const Picture& p) { return EntryOnRed(p, kEasy); }).Empty());
  x_.PressKey("Return");
  Picture stage = WaitFor(
      g,
      [](const Picture& p) {
        // No red above the status line means no cell is highlighted yet, the state from which
        // KeysTo counts its moves.
        return IsGrid(p) && p.Count({0, 0, 640, 440}, kRed) == 0;
      },
      6000);
  ASSERT_FALSE(stage.Empty()) << "no grid without a highlight after the doors";
  for (int s = 1; s <= 3; ++s) {
    const int odd = FindOddCell(stage);
    // FindOddCell gives -1 unless exactly one cell differs from the rest, and a negative index
    // must not reach KeysTo or CellBox.
    ASSERT_GE(odd, 0) << "no single odd cell on stage " << s;
    for (const char* key : KeysTo(odd)) x_.PressKey(key);
    ASSERT_FALSE(
        WaitFor(g, [odd](const Picture& p) { return p.Count(CellBox(odd), kRed) >= 100; }).Empty())
        << "the keys did not bring cell " << odd << " to red on stage " << s;
    x_.PressKey("Return");
    Picture next = WaitFor(
        g,
        [&](const Picture& p) {
          // The answered stage may still be on screen and is a grid too, so the status line must
          // differ from it. The highlight must also have gone, as at the first stage.
          return IsGrid(p) && p.Differences(stage, kStatusLine) > 0 &&
                 p.Count({0, 0, 640, 440}, kRed) == 0;
        },
        5000);
    ASSERT_FALSE(next.Empty()) << "stage " << s + 1 << " did not follow";
    // The next round compares against this picture; keeping the old one would let the stage just
    // reached pass as its own successor.
    stage = next;
  }
  // Esc in play leaves the game as it is.
  x_.PressKey("Escape");
  // No change is expected, so there is nothing to wait for; a fixed pause gives Escape time to
  // act.
  SleepMs(300);
  Picture still = g.Shot();
  EXPECT_TRUE(IsGrid(still));
  EXPECT_TRUE(g.process().Running());
}

// A virtual pad inside the game's SDL (SDL_JoystickAttachVirtualEx), driven through a FIFO.
TEST_F(KeysWindowTest, APadWalksTheMenusAndAnswersAStage) {
  const std::string fifo = work_ / "pad";
  // The FIFO has to exist before the launch, because the shim inside the game opens it by this
  // path.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Game& g = LaunchForKeys({{"LD_PRELOAD", MIKIWAME_PAD_SHIM}, {"MIKIWAME_TEST_PAD", fifo}});
  // Opening a FIFO for writing blocks until a reader opens it, which the shim does after attaching
  // its pad. Presses therefore start with the pad in place.
  std::ofstream pad(fifo);
  // The flush sends the name at once; left in the stream's buffer, it would not reach the shim
  // while the test waits for its effect.
  auto press = [&](const char* button) { pad << button << "\n" << std::flush; };

  press("Down");
  ASSERT_FALSE(WaitFor(g, [](const Picture& p) { return EntryOnRed(p, kEasy); }).Empty())
      << "the pad's d-pad did not move the highlight";
  // Both names may sit in the FIFO together: the shim holds a button 150 ms and releases it for
  // 150 ms, so the game sees two presses, first to the quit entry and then to the settings.
  press("Up");
  press("Up");
  ASSERT_FALSE(WaitFor(g, [](const Picture& p) { return EntryOnRed(p, kSettings); }).Empty());
  press("A");
  ASSERT_FALSE(
      WaitFor(g, [](const Picture& p) { return p.Count(kHeadingCorner, kAqua) >= 300; }).Empty())
      << "A did not open the settings";
  press("B");
  ASSERT_FALSE(
      WaitFor(g, [](const Picture& p) { return p.Count(kHeadingCorner, kAqua) < 100; }).Empty())
      << "B did not go back to the title";

  // One Down is expected to reach the first entry, as after launch, not the entry below the
  // settings.
  press("Down");
  ASSERT_FALSE(WaitFor(g, [](const Picture& p) { return EntryOnRed(p, kEasy); }).Empty());
  press("Start");
  Picture stage = WaitFor(
      g,
      [](const Picture& p) {
        return IsGrid(p) && p.Count({0, 0, 640, 440}, kRed) == 0;
      },
      6000);
  ASSERT_FALSE(stage.Empty()) << "Start on the title did not start a game";
  const int odd = FindOddCell(stage);
  ASSERT_GE(odd, 0);
  const int centre = 8 * kRows + 5;
  // Signed offsets without wrapping or edge keys: an odd cell in column 3, row 7 gives dc = -5 and
  // dr = 2, so five Left and two Down.
  int dc = odd / kRows - centre / kRows, dr = odd % kRows - centre % kRows;
  if (dc == 0 && dr == 0) dc = 16;  // there and back round the grid
  for (int i = 0; i < std::abs(dc); ++i) press(dc < 0 ? "Left" : "Right");
  for (int i = 0; i < std::abs(dr); ++i) press(dr < 0 ? "Up" : "Down");
  // The presses are still being played while this waits. A 16-press round takes 16 * 300 = 4800 ms
  // in the shim, which the default 3000 ms would cut short.
  ASSERT_FALSE(WaitFor(
                   g, [odd](const Picture& p) { return p.Count(CellBox(odd), kRed) >= 100; }, 5000)
                   .Empty())
      << "the pad did not bring cell " << odd << " to red";
  press("A");
  EXPECT_FALSE(WaitFor(
                   g,
                   [&](const Picture& p) {
                     return IsGrid(p) && p.Differences(stage, kStatusLine) > 0 &&
                            p.Count({0, 0, 640, 440}, kRed) == 0;
                   },
                   5000)
                   .Empty())
      << "the second stage did not follow the pad's answer";
}

}  // namespace
}  // namespace e2e

// Menus and play in a real window: hover and clicks on the title, the settings, quitting, the
// doors, a player that finds the odd glyph from the screen alone, and a ranked name.
#include <map>
#include <optional>

#include "e2e/e2e_fixture.h"

namespace e2e {
namespace {

// Title entries: text at y, hit box x 297..348, y..y+23.
constexpr int kEasy = 240, kSettings = 360, kQuit = 400;
Rect TitleRow(int y) {
  return {280, y - 4, 80, 34};
}
const Rect kSettingsHeading{0, 0, 120, 125};  // the logo of the title is centred, right of this

bool EntryOnRed(const Picture& p, int y) {
  return p.Count(TitleRow(y), kRed) >= 300;
}

// Points at a title entry, waits for its red ground, clicks.
void ClickTitleEntry(Game& g, int y) {
  ASSERT_TRUE(g.ClickWhen(322, y + 11, [y](const Picture& p) { return EntryOnRed(p, y); }))
      << "the entry at y " << y << " never stood on red";
}

// ---------------------------------------------------------------------------------------------
// The grid of the play scene, read from a screenshot.

constexpr int kCols = 16, kRows = 11, kCells = kCols * kRows;
int CellX(int i) {
  return 5 + 40 * (i / kRows);
}
int CellY(int i) {
  return 5 + 40 * (i % kRows);
}
Rect CellBox(int i) {
  return {CellX(i), CellY(i), 22, 22};
}
const Rect kStageText{300, 440, 170, 32};
// Inside the window, on no cell and on no status text.
constexpr int kRestX = 632, kRestY = 470;

bool IsGrid(const Picture& p) {
  return p.At(0, 0) == kGrey && p.At(639, 479) == kGrey && p.At(2, 437) == kGrey &&
         p.Count({0, 0, 640, 435}, kGrey) > 640 * 435 / 2;
}
bool NoHighlight(const Picture& p) {
  return p.Count({0, 0, 640, 435}, kRed) == 0;
}

// Which pixels of the cell are (near) white: the glyph's shape, whatever its edges blend with.
std::vector<bool> Shape(const Picture& p, int i) {
  std::vector<bool> s;
  for (int y = CellY(i) - 3; y < CellY(i) + 33; ++y)
    for (int x = CellX(i) - 3; x < CellX(i) + 33; ++x) {
      Rgb c = p.At(x, y);
      s.push_back(c.r >= 200 && c.g >= 200 && c.b >= 200);
    }
  return s;
}

// The one cell whose shape differs from that of most cells; -1 unless exactly one does.
int FindOddCell(const Picture& p) {
  std::vector<std::vector<bool>> shapes;
  std::map<std::vector<bool>, int> votes;
  for (int i = 0; i < kCells; ++i) {
    shapes.push_back(Shape(p, i));
    ++votes[shapes.back()];
  }
  auto common = votes.begin();
  for (auto it = votes.begin(); it != votes.end(); ++it)
    if (it->second > common->second) common = it;
  if (common->second != kCells - 1) return -1;
  for (int i = 0; i < kCells; ++i)
    if (shapes[i] != common->first) return i;
  return -1;
}

// The pointer stays where it clicked until the click has shown its effect: a frame drawn
// between the press and the release reads the pointer afresh, and one moved away at once would
// take the hover, and so the click, with it.

// The first frame of the stage after the one shown in previous, with the pointer at rest.
Picture WaitNextStage(Game& g, const Picture& previous, int timeoutMs) {
  Picture next = g.WaitShot(
      [&](const Picture& p) { return IsGrid(p) && p.Differences(previous, kStageText) > 0; },
      timeoutMs);
  if (next.Empty()) return next;
  g.Move(kRestX, kRestY);
  return g.WaitShot(
      [&](const Picture& p) {
        return IsGrid(p) && NoHighlight(p) && p.Differences(next, kStageText) == 0;
      },
      2000);
}

// Hovers cell i until it shows on red, then clicks it.
bool ClickCell(Game& g, int i) {
  return g.ClickWhen(CellX(i) + 10, CellY(i) + 10,
                     [i](const Picture& p) { return p.Count(CellBox(i), kRed) >= 100; });
}

// Frame k (1 to 9) of the doors closing: the top-left quarter, sliding in from the corner,
// stands at (-320 + 32k, -240 + 24k) while the middle of the screen is still open.
bool DoorsHalfway(const Picture& p, const Picture& doors) {
  if (p.Differences(doors, {300, 220, 40, 40}) == 0) return false;
  for (int k = 1; k <= 9; ++k) {
    bool same = true;
    for (int y = 0; same && y < 24; ++y)
      for (int x = 0; same && x < 24; ++x)
        same = p.At(x, y) == doors.At(x + 320 - 32 * k, y + 240 - 24 * k);
    if (same) return true;
  }
  return false;
}

struct GameStart {
  bool sliding = false, closed = false;
  Picture firstStage;
};

// From the title: picks "鬼簡" and watches the doors until the first stage shows.
GameStart StartEasyGame(Game& g) {
  GameStart start;
  Picture doors = LoadBmp(kBuildDir + "ld.lc");
  EXPECT_EQ(doors.width, 640);
  EXPECT_EQ(doors.height, 480);
  if (doors.Empty()) return start;
  ClickTitleEntry(g, kEasy);
  g.WaitShot(
      [&](const Picture& p) {
        if (DoorsHalfway(p, doors)) start.sliding = true;
        if (p.Differences(doors, {0, 0, 640, 480}) == 0) start.closed = true;
        return start.closed || IsGrid(p);
      },
      5000);
  g.Move(kRestX, kRestY);
  start.firstStage = g.WaitShot([](const Picture& p) { return IsGrid(p) && NoHighlight(p); }, 5000);
  return start;
}

// Finds and clicks the odd cell of n stages in a row; returns the last stage screen seen.
// Stops early when a stage cannot be read or does not follow.
int ClearStages(Game& g, Picture stage, int n, Picture& last) {
  for (int cleared = 0; cleared < n; ++cleared) {
    int odd = FindOddCell(stage);
    if (odd < 0) {
      ADD_FAILURE() << "no single odd cell on stage " << cleared + 1;
      return cleared;
    }
    if (!ClickCell(g, odd)) {
      ADD_FAILURE() << "cell " << odd << " never showed on red";
      return cleared;
    }
    Picture next = WaitNextStage(g, stage, 5000);
    if (next.Empty()) {
      ADD_FAILURE() << "stage " << cleared + 2 << " did not follow a click on the odd cell " << odd;
      return cleared;
    }
    stage = std::move(next);
  }
  last = stage;
  return n;
}

// ---------------------------------------------------------------------------------------------

TEST_F(RealWindowTest, SettingsEntryStandsOnRedAndOpensTheSettings) {
  Game& g = LaunchShown();
  g.Move(10, 10);
  Picture title = g.WaitShot([](const Picture& p) { return !EntryOnRed(p, kSettings); }, 2000);
  ASSERT_FALSE(title.Empty()) << "an entry is red with the pointer away from it";
  EXPECT_LT(title.Count(kSettingsHeading, kAqua), 100) << "the title shows aqua left of its logo";

  ClickTitleEntry(g, kSettings);
  Picture settings =
      g.WaitShot([](const Picture& p) { return p.Count(kSettingsHeading, kAqua) >= 300; }, 3000);
  EXPECT_FALSE(settings.Empty()) << "no aqua heading at the top-left after the click";
}

// "終了" ends the program, and the file it writes is the file it read, byte for byte.
TEST_F(RealWindowTest, QuitEntryEndsWithCode0AndWritesBackWhatItRead) {
  std::vector<std::string> stored = DefaultFileLines();
  stored[0] = ToCp932("見極め名人");
  stored[1] = "2340";
  stored[2] = "ALL";
  stored[12] = "";
  stored[27] = "0";
  WriteFile(DataPath(), JoinCrLf(stored));

  Game& g = LaunchShown();
  ClickTitleEntry(g, kQuit);
  std::optional<int> code = g.process().WaitExit(5000);
  ASSERT_TRUE(code.has_value()) << "the program still runs after \"終了\"";
  EXPECT_EQ(*code, 0);
  bool crlf = false;
  EXPECT_EQ(CrLfLines(ReadFile(DataPath()), crlf), stored);
  EXPECT_TRUE(crlf);
}

TEST_F(RealWindowTest, DoorsCloseThenAPlayerReadingTheScreenClearsThreeStages) {
  Game& g = LaunchShown();
  GameStart start = StartEasyGame(g);
  EXPECT_TRUE(start.sliding) << "no frame showed the doors on their way in";
  EXPECT_TRUE(start.closed) << "the closed doors never showed";
  ASSERT_FALSE(start.firstStage.Empty()) << "no grey grid after the doors";

  Picture last;
  EXPECT_EQ(ClearStages(g, start.firstStage, 3, last), 3);
  EXPECT_TRUE(g.process().Running());
}

// A game that beats the default 3rd place opens the lime name field; the typed name reaches
// the file at the place the score earns, and the places below move down.
TEST_F(RealWindowTest, RankedNameTypedInTheFieldIsSaved) {
  Game& g = LaunchShown();
  Picture stage = StartEasyGame(g).firstStage;
  ASSERT_FALSE(stage.Empty()) << "no grey grid after the doors";
  const int kCleared = 4;
  Picture last;
  ASSERT_EQ(ClearStages(g, stage, kCleared, last), kCleared);

  int odd = FindOddCell(last);
  ASSERT_GE(odd, 0);
  int wrong = odd == 0 ? 1 : 0;
  ASSERT_TRUE(ClickCell(g, wrong));
  EXPECT_FALSE(
      g.WaitShot(
           [odd](const Picture& p) { return IsGrid(p) && p.Count(CellBox(odd), kBlack) >= 100; },
           3000)
          .Empty())
      << "the game-over picture never showed the odd cell on black";

  const Rect field{50, 200, 177, 25};
  g.Move(300, 300);
  ASSERT_FALSE(
      g.WaitShot([&](const Picture& p) { return p.Count(field, kLime) >= 177 * 25 * 3 / 4; }, 8000)
          .Empty())
      << "no lime name field at (50, 200)";
  x_.Focus(g.window());
  x_.TypeText("tester");
  EXPECT_FALSE(
      g.WaitShot([&](const Picture& p) { return p.Count(field, kBlack) >= 40; }, 2000).Empty())
      << "the typed name does not show in the field";
  x_.PressKey("Return");
  ASSERT_FALSE(
      g.WaitShot([&](const Picture& p) { return p.Count(field, kLime) < 100; }, 2000).Empty())
      << "the name field stays after Return";
  x_.Click();
  SleepMs(200);
  g.Close();
  std::optional<int> code = g.process().WaitExit(5000);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);

  bool crlf = false;
  std::vector<std::string> lines = CrLfLines(ReadFile(DataPath()), crlf);
  ASSERT_EQ(lines.size(), 29u);
  int rank = -1;
  for (int r = 0; r < 3; ++r)
    if (lines[9 * r] == "tester") rank = r;
  ASSERT_GE(rank, 0) << "the name is not in the ranking of the first difficulty";
  int score = std::stoi(lines[9 * rank + 1]);
  EXPECT_EQ(lines[9 * rank + 2], std::to_string(kCleared + 1)) << "stage reached";

  // The defaults, with the new entry put in where its score belongs.
  std::vector<std::string> expected = DefaultFileLines();
  const int defaults[3] = {1500, 1000, 500};
  int place = score > defaults[0] ? 0 : score > defaults[1] ? 1 : 2;
  EXPECT_GT(score, defaults[2]);
  EXPECT_EQ(rank, place) << "score " << score;
  for (int r = 2; r > place; --r)
    for (int k = 0; k < 3; ++k) expected[9 * r + k] = expected[9 * (r - 1) + k];
  expected[9 * place] = "tester";
  expected[9 * place + 1] = std::to_string(score);
  expected[9 * place + 2] = std::to_string(kCleared + 1);
  EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace e2e

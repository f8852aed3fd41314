#include "e2e/screen_player.h"

#include <gtest/gtest.h>

#include <map>

#include "e2e/e2e_fixture.h"

namespace e2e {

namespace {

Rect TitleRow(int y) {
  return {280, y - 4, 80, 34};
}

int CellX(int i) {
  return 5 + 40 * (i / kRows);
}
int CellY(int i) {
  return 5 + 40 * (i % kRows);
}
const Rect kStageText{300, 440, 170, 32};
// Inside the window, on no cell and on no status text.
constexpr int kRestX = 632, kRestY = 470;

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

}  // namespace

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

bool EntryOnRed(const Picture& p, int y) {
  return p.Count(TitleRow(y), kRed) >= 300;
}

bool RankingShown(const Picture& p) {
  return p.Count({0, 0, 640, 70}, kAqua) > 300;
}

void ClickTitleEntry(Game& g, int y) {
  ASSERT_TRUE(g.ClickWhen(322, y + 11, [y](const Picture& p) { return EntryOnRed(p, y); }))
      << "the entry at y " << y << " never stood on red";
}

Rect CellBox(int i) {
  return {CellX(i), CellY(i), 22, 22};
}

bool IsGrid(const Picture& p) {
  return p.At(0, 0) == kGrey && p.At(639, 479) == kGrey && p.At(2, 437) == kGrey &&
         p.Count({0, 0, 640, 435}, kGrey) > 640 * 435 / 2;
}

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

bool ClickCell(Game& g, int i) {
  return g.ClickWhen(CellX(i) + 10, CellY(i) + 10,
                     [i](const Picture& p) { return p.Count(CellBox(i), kRed) >= 100; });
}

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

bool ReachNameField(Game& g, int cleared) {
  Picture stage = StartEasyGame(g).firstStage;
  if (stage.Empty()) {
    ADD_FAILURE() << "no grey grid after the doors";
    return false;
  }
  return ReachNameFieldFrom(g, stage, cleared);
}

bool ReachNameFieldFrom(Game& g, const Picture& stage, int cleared) {
  Picture last;
  if (ClearStages(g, stage, cleared, last) != cleared) return false;

  int odd = FindOddCell(last);
  if (odd < 0) {
    ADD_FAILURE() << "no single odd cell on the last stage";
    return false;
  }
  int wrong = odd == 0 ? 1 : 0;
  if (!ClickCell(g, wrong)) {
    ADD_FAILURE() << "cell " << wrong << " never showed on red";
    return false;
  }
  EXPECT_FALSE(
      g.WaitShot(
           [odd](const Picture& p) { return IsGrid(p) && p.Count(CellBox(odd), kBlack) >= 100; },
           3000)
          .Empty())
      << "the game-over picture never showed the odd cell on black";

  g.Move(300, 300);
  if (g.WaitShot([](const Picture& p) { return p.Count(kNameField, kLime) >= 177 * 25 * 3 / 4; },
                 8000)
          .Empty()) {
    ADD_FAILURE() << "no lime name field at (50, 200)";
    return false;
  }
  return true;
}

std::vector<std::string> DefaultsWithEntry(const std::string& name, int score, int stage) {
  std::vector<std::string> lines = DefaultFileLines();
  const int defaults[3] = {1500, 1000, 500};
  int place = score > defaults[0] ? 0 : score > defaults[1] ? 1 : 2;
  for (int r = 2; r > place; --r)
    for (int k = 0; k < 3; ++k) lines[9 * r + k] = lines[9 * (r - 1) + k];
  lines[9 * place] = name;
  lines[9 * place + 1] = std::to_string(score);
  lines[9 * place + 2] = std::to_string(stage);
  return lines;
}

}  // namespace e2e

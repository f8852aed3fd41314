// The game's state types on their own, without a form or a window: the ranking table, the
// background's drift and the grid's geometry.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "app/background.h"
#include "game/geometry.h"
#include "menus/ranking_table.h"

namespace {

// One difficulty's rows as (score, name, stage) texts, for whole-table comparisons.
std::string Rows(const RankingTable& t, int d) {
  std::string out;
  for (int r = 0; r < 3; ++r) {
    out += std::to_string(t.score[d][r]) + " " + t.name[d][r] + " " + t.stage[d][r] + "; ";
  }
  return out;
}

RankingTable Filled() {
  RankingTable t;
  for (int d = 1; d <= 3; ++d) {
    for (int r = 0; r < 3; ++r) {
      t.score[d][r] = 300 - 100 * r;
      t.name[d][r] = "n" + std::to_string(d) + std::to_string(r);
      t.stage[d][r] = std::to_string(10 - r);
    }
  }
  return t;
}

TEST(RankingTable, InsertTakesThePlaceAStrictlyGreaterScoreEarns) {
  const struct {
    const char* name;
    int score, place;
    const char* rows;
  } cases[] = {
      {"above 1st", 301, 0, "301 n20 X; 300 n20 10; 200 n21 9; "},
      {"equal to 1st", 300, 1, "300 n20 10; 300 n21 X; 200 n21 9; "},
      {"between", 250, 1, "300 n20 10; 250 n21 X; 200 n21 9; "},
      {"equal to 2nd", 200, 2, "300 n20 10; 200 n21 9; 200 n22 X; "},
      {"just above 3rd", 101, 2, "300 n20 10; 200 n21 9; 101 n22 X; "},
      {"equal to 3rd", 100, -1, "300 n20 10; 200 n21 9; 100 n22 8; "},
      {"nothing", 0, -1, "300 n20 10; 200 n21 9; 100 n22 8; "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RankingTable t = Filled();
    EXPECT_EQ(t.Insert(2, c.score, "X"), c.place);
    // The place taken keeps the old name until one is typed; the other tables stay.
    EXPECT_EQ(Rows(t, 2), c.rows);
    EXPECT_EQ(Rows(t, 1), Rows(Filled(), 1));
    EXPECT_EQ(Rows(t, 3), Rows(Filled(), 3));
  }
}

TEST(RankingTable, ResetBringsBackTheBuiltInTableWhateverWasThere) {
  RankingTable fresh;
  fresh.Reset();
  RankingTable used = Filled();
  used.Insert(1, 99999, "ALL");
  used.Reset();
  for (int d = 1; d <= 3; ++d) {
    EXPECT_EQ(Rows(used, d), Rows(fresh, d));
    // Best first, every name given, and a score of 1000 is worth stage 10.
    EXPECT_GT(fresh.score[d][0], fresh.score[d][1]);
    EXPECT_GT(fresh.score[d][1], fresh.score[d][2]);
    for (int r = 0; r < 3; ++r) {
      EXPECT_FALSE(fresh.name[d][r].empty());
      EXPECT_EQ(fresh.stage[d][r], std::to_string(fresh.score[d][r] / 100));
    }
  }
  EXPECT_EQ(Rows(fresh, 1), "1500 Gorbo 15; 1000 Tenpel 10; 500 Rik 5; ");
}

// Each phase of 2.5 s turns the drift an eighth: down, down-right, right, up-right, up,
// up-left, left, down-left. The offset stays within one tile, and eight turns come round.
TEST(BackgroundScroll, DriftsRoundASquareAndStaysWithinOneTile) {
  const std::pair<int, int> drift[8] = {{0, 4},  {4, 4},   {4, 0},  {4, -4},
                                        {0, -4}, {-4, -4}, {-4, 0}, {-4, 4}};
  BackgroundScroll bg;
  bg.Start(1000);
  EXPECT_EQ(std::make_pair(bg.x, bg.y), std::make_pair(-128, -96));
  std::set<std::pair<int, int>> seen;
  int turns = 0;
  for (std::uint32_t now = 1000; turns < 8; now += 33) {
    const int x = bg.x, y = bg.y, phase = bg.phase;
    bg.Advance(now);
    if (bg.phase != phase) {
      ++turns;
      EXPECT_EQ(bg.phaseTick, now);
      EXPECT_GE(now - 1000, turns * BackgroundScroll::kPhaseMs);
    }
    ASSERT_GE(bg.phase, 1);
    ASSERT_LE(bg.phase, 8);
    EXPECT_EQ(std::make_pair(bg.dx, bg.dy), drift[bg.phase - 1]) << "phase " << bg.phase;
    ASSERT_GT(bg.x, -2 * BackgroundScroll::kTileWidth);
    ASSERT_LT(bg.x, 0);
    ASSERT_GT(bg.y, -2 * BackgroundScroll::kTileHeight);
    ASSERT_LT(bg.y, 0);
    // A step, or a jump of whole tiles back into range: the picture never tears.
    EXPECT_EQ(((bg.x - x - bg.dx) % 128 + 128) % 128, 0);
    EXPECT_EQ(((bg.y - y - bg.dy) % 96 + 96) % 96, 0);
    seen.insert({bg.x, bg.y});
  }
  EXPECT_EQ(bg.phase, 1);
  EXPECT_EQ(std::make_pair(bg.dx, bg.dy), drift[0]);
  EXPECT_GT(seen.size(), 100u);
}

TEST(Geometry, CellOriginAndCellAtAgree) {
  using namespace geometry;
  EXPECT_EQ(kCells, 176);
  // Cells run down each column: the second cell stands below the first.
  const struct {
    int cell, x, y;
  } corners[] = {{0, 5, 5}, {1, 5, 45}, {10, 5, 405}, {11, 45, 5}, {175, 605, 405}};
  for (const auto& c : corners) {
    EXPECT_EQ(CellOrigin(c.cell).x, c.x) << c.cell;
    EXPECT_EQ(CellOrigin(c.cell).y, c.y) << c.cell;
  }
  for (int cell = 0; cell < kCells; ++cell) {
    const platform::TPoint o = CellOrigin(cell);
    EXPECT_EQ(CellAt(o), cell);
    EXPECT_EQ(CellAt({o.x + kCellPitch - 1, o.y + kCellPitch - 1}), cell);
    // The grid's pitch squares, less the margin, lie on the picture.
    EXPECT_LE(o.x + kCellPitch - kGridOrigin, kPictureWidth);
    EXPECT_LE(o.y + kCellPitch - kGridOrigin, kPictureHeight);
  }
  // Off the grid: the margin, right of the last column, the status line below the rows.
  for (platform::TPoint p :
       {platform::TPoint{4, 100}, platform::TPoint{100, 4}, platform::TPoint{645, 100},
        platform::TPoint{100, 445}, platform::TPoint{-40, -40}}) {
    EXPECT_EQ(CellAt(p), -1) << p.x << "," << p.y;
  }
}

}  // namespace

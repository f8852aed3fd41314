// The play scene: grid, hover, clock, scoring and the judging of clicks.
#include "game_support.h"

using gametest::CellOrigin;
using gametest::StatusTextDifference;
using platform::Sjis;
using platform::TPoint;

namespace {

class GamePlay : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    StartGame(1);  // stage 1: one "Σ" among "Ｍ"s
    sounds = os->sounds.size();
  }

  // The glyph box every cell is tested with: the common glyph's at 16 points.
  void CommonBox(int& w, int& h) {
    platform::TCanvas& c = form->backBuffer->Canvas();
    c.Font.Size = 16;
    w = c.TextWidth(form->play.commonGlyph[form->play.stage - 1]);
    h = c.TextHeight(form->play.commonGlyph[form->play.stage - 1]);
  }

  void ExpectNothingChanged() {
    EXPECT_EQ(form->scene, Scene::Play);
    EXPECT_EQ(form->play.stage, 1);
    EXPECT_EQ(form->play.score, 0);
    EXPECT_EQ(os->sounds.size(), sounds);
  }

  std::size_t sounds = 0;
};

TEST_F(GamePlay, CellsAreNumberedDownEachColumnFromTheTopLeft) {
  const struct {
    int cell, column, row;
  } cases[] = {{0, 0, 0}, {1, 0, 1}, {10, 0, 10}, {11, 1, 0}, {100, 9, 1}, {175, 15, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE("cell " + std::to_string(c.cell));
    int x = 5 + 40 * c.column, y = 5 + 40 * c.row;
    form->play.oddCell = c.cell;
    os->CursorAway();
    Frame();
    auto expected = gametest::Reference(16, x, y, "Σ");
    EXPECT_EQ(gametest::FirstDifference(*form->backBuffer, *expected, {x, y, x + 36, y + 34}), "");
    // The cell below (or above, for the last row) holds a common glyph.
    int ny = c.row == 10 ? y - 40 : y + 40;
    auto below = gametest::Reference(16, x, ny, "Ｍ");
    EXPECT_EQ(gametest::FirstDifference(*form->backBuffer, *below, {x, ny, x + 36, ny + 34}), "");

    os->MoveCursor(x + 1, y + 1);
    Frame();
    EXPECT_EQ(form->hoverItem, c.cell);
    EXPECT_EQ(Pixel(x, y), platform::clRed);
  }
}

TEST_F(GamePlay, HoverFollowsTheInclusiveGlyphBoxAndIsOffElsewhere) {
  int w, h;
  CommonBox(w, h);
  ASSERT_GT(w, 10);
  ASSERT_GT(h, 10);
  form->play.oddCell = 100;
  const int cell = 12;  // column 1, row 1
  TPoint o = CellOrigin(cell);
  const struct {
    const char* where;
    int x, y;
    int hover;
  } cases[] = {
      {"top-left corner", o.x, o.y, cell},
      {"bottom-right corner", o.x + w, o.y + h, cell},
      {"right of the box", o.x + w + 1, o.y + 5, -1},
      {"below the box", o.x + 5, o.y + h + 1, -1},
      {"left of the box", o.x - 1, o.y + 5, -1},
      {"above the box", o.x + 5, o.y - 1, -1},
      {"status line", 100, 450, -1},
      {"right of the last column", 639, 20, -1},
      {"outside the window", -100000, -100000, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    if (c.x < -1000) {
      os->CursorAway();
    } else {
      os->MoveCursor(c.x, c.y);
    }
    Frame();
    EXPECT_EQ(form->hoverItem, c.hover);
    if (c.hover >= 0) {
      EXPECT_EQ(Pixel(o.x, o.y), platform::clRed);
      continue;
    }
    EXPECT_FALSE(gametest::HasRed(*form->backBuffer));
    // A click there changes nothing.
    os->Click(c.x, c.y, os->now);
    Frame();
    ExpectNothingChanged();
  }
}

TEST_F(GamePlay, TheOddCellIsHitWithTheCommonGlyphsBox) {
  int w, h;
  CommonBox(w, h);
  form->play.oddCell = 30;
  platform::TPoint o = CellOrigin(30);
  const struct {
    const char* odd;
    int dx;
    int hover;
  } cases[] = {
      {"ＭＭ", w + 3, -1},  // inside a wider odd glyph, outside the common box
      {"i", w, 30},         // outside a narrower odd glyph, inside the common box
  };
  for (const auto& c : cases) {
    form->play.oddGlyph[0] = Sjis(c.odd);
    os->MoveCursor(o.x + c.dx, o.y + 5);
    Frame();
    EXPECT_EQ(form->hoverItem, c.hover) << c.odd;
  }
}

TEST_F(GamePlay, WhereBoxesOverlapTheLaterCellWins) {
  // Three wide characters make a box wider than the cell pitch.
  form->play.commonGlyph[0] = Sjis("ＭＭＭ");
  form->play.oddCell = 175;
  const struct {
    int x, y;
    int hover;
  } cases[] = {
      {5 + 45, 5 + 5, 11},    // in the boxes of cells 0 and 11
      {5 + 10, 5 + 5, 0},     // in cell 0's box only
      {45 + 45, 45 + 5, 23},  // cells 12 and 23
  };
  for (const auto& c : cases) {
    os->MoveCursor(c.x, c.y);
    Frame();
    EXPECT_EQ(form->hoverItem, c.hover) << c.x << "," << c.y;
  }
}

TEST_F(GamePlay, StatusLineShowsPaddedScoreTwoDigitStageAndPlainTime) {
  const struct {
    int score, stage, time;
    const char *scoreText, *stageText, *timeText;
  } cases[] = {
      {0, 7, 9, "SCORE : 0000000", "STAGE : 07", "TIME : 9"},
      {150, 12, 60, "SCORE : 0000150", "STAGE : 12", "TIME : 60"},
      {1234567, 25, 1, "SCORE : 1234567", "STAGE : 25", "TIME : 1"},
  };
  os->CursorAway();
  for (const auto& c : cases) {
    form->play.score = c.score;
    form->play.stage = c.stage;
    form->play.timeLeft = c.time;
    form->play.nextSecondTick = os->now + 5000;
    Frame();
    EXPECT_EQ(StatusTextDifference(*form->backBuffer, 50, 440, c.scoreText), "") << c.scoreText;
    EXPECT_EQ(StatusTextDifference(*form->backBuffer, 300, 440, c.stageText), "") << c.stageText;
    EXPECT_EQ(StatusTextDifference(*form->backBuffer, 480, 440, c.timeText), "") << c.timeText;
  }
}

TEST_F(GamePlay, CorrectAnswerScoresTenPerSecondAndAddsFiveUpToSixty) {
  const struct {
    int timeLeft, points, nextClock;
  } cases[] = {{12, 120, 17}, {58, 580, 60}, {55, 550, 60}, {1, 10, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE("answer with " + std::to_string(c.timeLeft) + " s left");
    StartGame(1);
    form->play.timeLeft = c.timeLeft;
    std::size_t before = os->sounds.size();
    Answer();
    EXPECT_EQ(form->play.score, c.points);
    EXPECT_EQ(form->play.timeLeft, c.nextClock);
    EXPECT_EQ(form->play.stage, 2);
    EXPECT_EQ(form->scene, Scene::Play);
    ASSERT_EQ(os->sounds.size(), before + 1);
    EXPECT_EQ(os->sounds.back().name, "SEIKAI");
    EXPECT_TRUE(os->sounds.back().sync);
    // The next stage's clock starts when it is armed, after the sound.
    EXPECT_EQ(form->play.nextSecondTick, os->sounds.back().tick + 1149 + 1000);
  }
}

TEST_F(GamePlay, AfterAStallTheClockCatchesUpOneSecondPerFrame) {
  os->CursorAway();
  Frame();
  ASSERT_EQ(form->play.timeLeft, 15);
  os->now += 3000;  // the window was dragged, say
  for (int expected : {14, 13, 12, 12}) {
    Frame();
    EXPECT_EQ(form->play.timeLeft, expected);
    EXPECT_EQ(
        StatusTextDifference(*form->backBuffer, 480, 440, "TIME : " + std::to_string(expected)),
        "");
  }
}

// A stage armed just before the tick count wraps keeps whole seconds.
TEST_F(GamePlay, ClockKeepsTimeAcrossTheTickWrap) {
  os->CursorAway();
  os->now = 0xFFFFFF00u;
  form->play.timeLeft = 10;  // StartStage adds five
  form->StartStage();
  Frames(30);  // 990 ms
  EXPECT_EQ(form->play.timeLeft, 15);
  Frames(31);
  EXPECT_EQ(form->play.timeLeft, 14);
}

TEST_F(GamePlay, TheFrameThatEmptiesTheClockShowsZeroAndEndsTheGameWithoutAClick) {
  // With the cursor on the odd cell: the game-over picture reveals it in black, never red.
  TPoint p = gametest::CellPoint(form->play.oddCell);
  os->MoveCursor(p.x, p.y);
  Frame();
  form->play.timeLeft = 1;
  form->play.nextSecondTick = os->now;
  RecordFrames();
  Frame();
  EXPECT_EQ(form->play.timeLeft, 0);
  ASSERT_EQ(os->sounds.size(), sounds + 1);
  EXPECT_EQ(os->sounds.back().name, "HAZURE");
  EXPECT_FALSE(os->sounds.back().sync);
  // The final picture, the slide and the frame loop's own copy of the last picture.
  ASSERT_EQ(frames.size(), 1u + 11u + 1u);
  platform::TBitmap& final = *frames[0];
  EXPECT_EQ(StatusTextDifference(final, 480, 440, "TIME : 0"), "");
  EXPECT_EQ(StatusTextDifference(final, 50, 440, "SCORE : 0000000"), "");
  EXPECT_EQ(StatusTextDifference(final, 300, 440, "STAGE : 01"), "");
  TPoint o = CellOrigin(form->play.oddCell);
  EXPECT_EQ(final.Canvas().Pixel(o.x, o.y), platform::clBlack);
  EXPECT_FALSE(gametest::HasRed(final));
  EXPECT_EQ(os->PendingEvents(), 0u);
  EXPECT_EQ(form->play.stage, 1);
}

TEST_F(GamePlay, AClickDuringTheCorrectSoundIsDiscarded) {
  Answer();
  ASSERT_EQ(form->play.stage, 2);
  int found = form->play.oddCell;
  // Answer stage 2, and click again while its sound plays. Were that click let through, it
  // would answer stage 3 with the cell just found: a wrong answer, or a lucky right one.
  TPoint p = gametest::CellPoint(found);
  os->MoveCursor(p.x, p.y);
  Frame();
  os->Click(p.x, p.y, os->now);
  os->Click(p.x, p.y, os->now + 500);
  Frame();
  Frames(3);
  EXPECT_EQ(form->play.stage, 3);
  EXPECT_EQ(form->scene, Scene::Play);
  EXPECT_EQ(SoundCount("SEIKAI"), 2u);
  EXPECT_EQ(SoundCount("HAZURE"), 0u);
  EXPECT_EQ(os->PendingEvents(), 0u);
}

TEST_F(GamePlay, ClearingStageTwentyFiveNeverArmsAStageTwentySix) {
  form->play.stage = 25;
  form->StartStage();
  form->play.timeLeft = 30;
  int cell = form->play.oddCell;
  int flushes = os->mouseFlushes;
  std::uint32_t tick = form->play.nextSecondTick;
  RecordFrames();
  Answer();
  EXPECT_EQ(form->play.stage, 26);
  EXPECT_EQ(form->play.score, 300);
  EXPECT_EQ(form->play.timeLeft, 30);  // no bonus
  EXPECT_EQ(form->play.oddCell, cell);
  EXPECT_EQ(form->play.nextSecondTick, tick);
  EXPECT_EQ(os->mouseFlushes, flushes);
  EXPECT_NE(form->scene, Scene::Play);
  // Music off: the all-clear picture follows the sound at once.
  ASSERT_GE(frames.size(), 2u + 11u);
  const auto& seikai = os->sounds.back();
  ASSERT_EQ(seikai.name, "SEIKAI");
  std::uint32_t firstSlideFrame = frameTicks[2];  // after the two frames of the click
  EXPECT_LE(firstSlideFrame - seikai.tick, 1149u + 1u);
  EXPECT_TRUE(os->midiLog.empty());
}

}  // namespace

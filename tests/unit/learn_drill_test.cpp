// The drill list: answers move pairs between the Leitner boxes as the rule says, the list and
// the flash-card export read back as written, and 苦手 practice asks the list's pairs first.
#include "game/learn_drill.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Unit1.h"
#include "platform/files.h"
#include "replay/testing/headless_player.h"

namespace {

using learn::StageResult;

learn::StageReview Stage(const char* odd, StageResult r, std::uint32_t ms) {
  learn::StageReview s;
  s.odd = odd;
  s.common = "口";
  s.result = r;
  s.ms = ms;
  return s;
}

const learn::DrillCard* Card(const learn::Drill& d, const std::string& odd) {
  for (const learn::DrillCard& c : d.cards) {
    if (c.odd == odd) return &c;
  }
  return nullptr;
}

TEST(Drill, ScriptedAnswersMovePairsBetweenBoxes) {
  learn::Drill d;
  // Five quick finds make the median (500 ms): slow is then over 750.
  learn::DrillGame(d, "p1",
                   {Stage("日", StageResult::kFound, 500), Stage("目", StageResult::kFound, 480),
                    Stage("白", StageResult::kFound, 520), Stage("百", StageResult::kFound, 500),
                    Stage("自", StageResult::kFound, 510)});
  EXPECT_TRUE(d.cards.empty());
  // Missed, timed out and slow go to box 1, due at the next game; quick ones stay out; the
  // stage the player left is not judged.
  learn::DrillGame(
      d, "p1",
      {Stage("日", StageResult::kMissed, 900), Stage("目", StageResult::kTimedOut, 15000),
       Stage("白", StageResult::kFound, 800), Stage("百", StageResult::kFound, 700),
       Stage("自", StageResult::kLeft, 100)});
  ASSERT_EQ(d.cards.size(), 3u);
  for (const char* g : {"日", "目", "白"}) {
    ASSERT_TRUE(Card(d, g)) << g;
    EXPECT_EQ(Card(d, g)->box, 1) << g;
    EXPECT_EQ(Card(d, g)->due, 3) << g;
  }
  EXPECT_FALSE(Card(d, "百"));
  // Slowness counts against the player's own times of that level only.
  learn::Drill other = d;
  learn::DrillGame(other, "d3", {Stage("百", StageResult::kFound, 5000)});
  EXPECT_FALSE(Card(other, "百"));

  // 日 found quickly game after game climbs a box each time, due 2, 4, 8, 16 games on, and
  // leaves the list from the last box; 目 missed again falls back to box 1.
  const struct {
    int box;
    std::int64_t due;
  } kClimb[] = {{2, 5}, {3, 8}, {4, 13}, {5, 22}};
  for (const auto& step : kClimb) {
    learn::DrillGame(d, "p1", {Stage("日", StageResult::kFound, 400)});
    ASSERT_TRUE(Card(d, "日"));
    EXPECT_EQ(Card(d, "日")->box, step.box);
    EXPECT_EQ(Card(d, "日")->due, step.due);
  }
  learn::DrillGame(d, "p1", {Stage("目", StageResult::kFound, 400)});
  EXPECT_EQ(Card(d, "目")->box, 2);
  learn::DrillGame(d, "p1", {Stage("目", StageResult::kMissed, 400)});
  EXPECT_EQ(Card(d, "目")->box, 1);
  learn::DrillGame(d, "p1", {Stage("日", StageResult::kFound, 400)});
  EXPECT_FALSE(Card(d, "日"));

  // Due first: the most overdue, then the lowest box; a card not yet due waits.
  const std::vector<learn::DrillCard> due = learn::DueCards(d, 25);
  ASSERT_EQ(due.size(), 2u);
  EXPECT_EQ(due[0].odd, "白");
  EXPECT_EQ(due[1].odd, "目");

  learn::Drill back;
  std::string error;
  ASSERT_TRUE(learn::ParseDrill(learn::FormatDrill(d), back, error)) << error;
  EXPECT_EQ(back.games, d.games);
  EXPECT_EQ(back.cards, d.cards);
  EXPECT_EQ(back.times, d.times);
  for (const char* bad : {"card\t日\t口\t6\t3\n", "games\t-1\n", "card\t日\t口\t1\n", "box\t1\n"}) {
    EXPECT_FALSE(learn::ParseDrill(bad, back, error)) << bad;
  }
}

TEST(Drill, TheFlashCardFileReadsBackToItsRows) {
  learn::Library library;
  std::string error;
  ASSERT_TRUE(learn::LoadLibrary(*platform::CreatePosixFiles(), MIKIWAME_DATA_DIR, library, error))
      << error;
  const auto rows =
      learn::CardRows({{"未", "末"}, {"Σ", "Ｍ"}, {"ち", "さ"}}, library, learn::kFrench);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].front, "未 末");
  EXPECT_NE(rows[0].back.find("grade 4"), std::string::npos) << rows[0].back;
  EXPECT_NE(rows[0].back.find("pas encore"), std::string::npos) << rows[0].back;
  EXPECT_NE(rows[1].back.find("Greek letter, not a kanji"), std::string::npos) << rows[1].back;
  EXPECT_NE(rows[2].back.find("hiragana"), std::string::npos) << rows[2].back;
  const std::string file = learn::CardFile(rows);
  EXPECT_EQ(file.rfind("#separator:tab\n", 0), 0u);
  EXPECT_NE(file.find(std::string("# ") + learn::kAttribution + "\n"), std::string::npos);
  EXPECT_EQ(learn::ReadCardFile(file), rows);
}

TEST(Drill, AGamesMissesComeFirstInWeakPairsPractice) {
  using replay::testing::Answer;
  replay::testing::Plan miss;
  miss.practiceLevel = 5;
  miss.answers = {Answer{Answer::Right, 500}, Answer{Answer::Wrong, 500}};
  std::string missedOdd, missedCommon;
  miss.atEnd = [&](TForm1& f) {
    missedOdd = platform::ToUtf8(f.play.oddGlyph[1]);
    missedCommon = platform::ToUtf8(f.play.commonGlyph[1]);
  };
  const replay::testing::Run first = replay::testing::PlayPlan(miss, false);
  ASSERT_NE(first.drillFile.find("card\t" + missedOdd + "\t" + missedCommon + "\t1\t2\n"),
            std::string::npos)
      << first.drillFile;

  replay::testing::Plan weak;
  weak.practiceLevel = 10;  // 苦手
  weak.files = {{"drill.tsv", first.drillFile}};
  weak.answers = {Answer{Answer::Right, 500}, Answer{Answer::Wrong, 500}};
  std::string firstOdd;
  std::int32_t difficulty = -1;
  weak.atEnd = [&](TForm1& f) {
    firstOdd = platform::ToUtf8(f.play.oddGlyph[0]);
    difficulty = f.play.difficulty;
  };
  const replay::testing::Run second = replay::testing::PlayPlan(weak, false);
  EXPECT_EQ(firstOdd, missedOdd);
  EXPECT_EQ(difficulty, 0);
  EXPECT_EQ(second.stage, 2);
  // Found quickly now: up to box 2, due two games on.
  EXPECT_NE(second.drillFile.find("card\t" + missedOdd + "\t" + missedCommon + "\t2\t4\n"),
            std::string::npos)
      << second.drillFile;
}

}  // namespace

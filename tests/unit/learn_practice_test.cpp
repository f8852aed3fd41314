// Practice: a whole game of a level, recorded and verified under its own identity, with the
// game's rankings and pekoto.dat left alone; the best-score file; the stages' order.
#include "game/learn_practice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/learn_data.h"
#include "replay/format.h"
#include "replay/game.h"
#include "replay/testing/headless_player.h"

namespace {

using replay::testing::Answer;
using replay::testing::Plan;

replay::VerifyResult VerifyBytes(const std::string& bytes) {
  return replay::Verify(bytes, {std::string(MIKIWAME_DATA_DIR) + "mikiwame"});
}

TEST(Practice, AWholeLevelIsRecordedVerifiedAndKeptApartFromTheRanking) {
  Plan practice;
  practice.practiceLevel = 3;
  practice.answers = {Answer{Answer::Right, 600}};
  const replay::testing::Run run = replay::testing::PlayPlan(practice, true);
  ASSERT_TRUE(run.replay);
  EXPECT_TRUE(run.replay->start.practice);
  EXPECT_EQ(run.replay->start.difficulty, 3);
  EXPECT_EQ(run.stage, 26);
  EXPECT_GT(run.score, 0);

  const replay::VerifyResult v = VerifyBytes(replay::Encode(*run.replay));
  ASSERT_TRUE(v.ok) << v.reason;
  EXPECT_TRUE(v.practice);
  EXPECT_EQ(v.outcome.ending, replay::Ending::Clear);
  EXPECT_EQ(v.outcome.score, run.score);
  EXPECT_EQ(v.outcome.rank, 0);
  EXPECT_EQ(v.answerMs.size(), 25u);
  EXPECT_NE(replay::ToJson(v).find("\"practice\":true,\"level\":3"), std::string::npos);

  // The 25 pairs are the level's, each from its own band of the list, least alike first.
  learn::Library library;
  std::string error;
  const auto files = platform::CreatePosixFiles();
  ASSERT_TRUE(learn::LoadLibrary(*files, MIKIWAME_DATA_DIR, library, error)) << error;
  std::vector<std::pair<std::string, std::string>> level;
  for (const learn::Pair& p : library.pairs) {
    if (p.level == 3) level.emplace_back(p.odd, p.common);
  }
  ASSERT_EQ(v.stagePairs.size(), 25u);
  std::size_t lastAt = level.size();
  for (const auto& pair : v.stagePairs) {
    const auto it = std::find(level.begin(), level.end(), pair);
    ASSERT_NE(it, level.end()) << pair.first << pair.second << " not of level 3";
    const std::size_t at = static_cast<std::size_t>(it - level.begin());
    EXPECT_LT(at, lastAt) << pair.first << pair.second << " less alike than the stage before";
    lastAt = at;
  }

  // Best kept in its own file; pekoto.dat as a game that ranks nowhere leaves it.
  EXPECT_EQ(
      run.practiceFile.find("best.3=" + std::to_string(run.score) + "\n") != std::string::npos,
      true)
      << run.practiceFile;
  Plan unranked;
  unranked.difficulty = 1;
  unranked.answers = {Answer{Answer::Wrong, 600}};
  const replay::testing::Run plain = replay::testing::PlayPlan(unranked, false);
  EXPECT_EQ(run.dataFile, plain.dataFile);
  EXPECT_TRUE(plain.practiceFile.empty());
}

TEST(Practice, WithTheClockHeldAStageWaitsAndNoBestIsKept) {
  Plan held;
  held.practiceLevel = 1;
  held.clockOff = true;
  held.drawing = false;
  // Twenty seconds a stage, past stage 1's clock of 15, twice; then a wrong cell.
  held.answers = {Answer{Answer::Right, 20000}, Answer{Answer::Right, 20000},
                  Answer{Answer::Wrong, 300}};
  const replay::testing::Run run = replay::testing::PlayPlan(held, true);
  ASSERT_TRUE(run.replay);
  EXPECT_TRUE(run.replay->start.clockOff);
  EXPECT_EQ(run.stage, 3);
  EXPECT_EQ(run.timeLeft, 25);  // 15, 20, 25: held, five seconds more a stage
  EXPECT_TRUE(run.practiceFile.empty()) << run.practiceFile;
  const replay::VerifyResult v = VerifyBytes(replay::Encode(*run.replay));
  ASSERT_TRUE(v.ok) << v.reason;
  EXPECT_EQ(v.outcome.ending, replay::Ending::Miss);
}

TEST(Practice, ReplaysOfOtherPairsOrLevelsAreRefused) {
  Plan practice;
  practice.practiceLevel = 2;
  practice.answers = {Answer{Answer::Right, 500}, Answer{Answer::Wrong, 500}};
  const replay::testing::Run run = replay::testing::PlayPlan(practice, true);
  ASSERT_TRUE(run.replay);
  ASSERT_TRUE(VerifyBytes(replay::Encode(*run.replay)).ok);
  replay::Replay other = *run.replay;
  other.identity ^= 1;  // played with another list of the level's pairs
  EXPECT_EQ(VerifyBytes(replay::Encode(other)).reason, "unknown stage sets or rules");
  replay::Replay level7 = *run.replay;
  level7.start.difficulty = 7;
  EXPECT_EQ(VerifyBytes(replay::Encode(level7)).reason, "malformed start");
  replay::Replay heldGame = *run.replay;
  heldGame.start.practice = false;  // a held clock is practice's alone
  heldGame.start.clockOff = true;
  EXPECT_EQ(VerifyBytes(replay::Encode(heldGame)).reason, "malformed start");
}

TEST(Practice, TheRecordFileReadsBackAndRefusesWhatItDoesNotKnow) {
  learn::PracticeRecord r;
  r.best[1] = 1234;
  r.best[9] = 50;
  r.language = learn::kSpanish;
  learn::PracticeRecord back;
  std::string error;
  ASSERT_TRUE(learn::ParsePracticeRecord(learn::FormatPracticeRecord(r), back, error)) << error;
  EXPECT_EQ(back.best[1], 1234);
  EXPECT_EQ(back.best[9], 50);
  EXPECT_EQ(back.best[2], 0);
  EXPECT_EQ(back.language, learn::kSpanish);
  for (const char* bad :
       {"best.7=10\n", "best.1=-5\n", "best.1=12345678\n", "language=de\n", "score=3\n"}) {
    EXPECT_FALSE(learn::ParsePracticeRecord(bad, back, error)) << bad;
    EXPECT_EQ(error.rfind("line 1: ", 0), 0u) << error;
  }
}

}  // namespace

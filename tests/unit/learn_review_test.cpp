// A game's review as the tools print it: from a replay of each difficulty, each stage's pair,
// how it went and how long it took, with each glyph's facts.
#include "game/learn_review.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "app/Unit1.h"
#include "game/learn_data.h"
#include "game/learn_drill.h"
#include "platform/files.h"
#include "replay/format.h"
#include "replay/review_json.h"
#include "replay/testing/headless_player.h"

namespace {

using replay::testing::Answer;
using replay::testing::Device;
using replay::testing::Plan;

nlohmann::json Review(const replay::Replay& game, const std::string& name) {
  // Each test its own folder: ctest runs them side by side.
  const auto dir = std::filesystem::temp_directory_path() / ("mikiwame-review-" + name);
  std::filesystem::create_directories(dir);
  const std::string file = (dir / (name + ".rpl")).string(), out = (dir / "out.json").string();
  std::string error;
  EXPECT_TRUE(
      replay::WriteReplayFile(*platform::CreatePosixFiles(), file, replay::Encode(game), error));
  const int status =
      std::system((std::string(MIKIWAME_VERIFY_EXE) + " --review " + file + " > " + out).c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ifstream in(out);
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  std::filesystem::remove_all(dir);
  return j;
}

TEST(LearnReview, EachDifficultysReplayGivesItsStagesAndTheirGlyphs) {
  const struct {
    int difficulty;
    int right;  // stages found before the last one
    Answer last;
    const char* ending;
    // Stage 1's glyphs, odd first, and the last stage's result.
    const char *odd, *common, *lastResult;
  } kGames[] = {
      {1, 2, Answer{Answer::Wrong, 600, Device::Mouse}, "missed", "Σ", "Ｍ", "missed"},
      {2, 1, Answer{Answer::Wait, 0, Device::Mouse}, "timed out", "弁", "牟", "timed out"},
      {3, 3, Answer{Answer::Wrong, 300, Device::Mouse}, "missed", "金", "全", "missed"},
  };
  for (const auto& g : kGames) {
    SCOPED_TRACE(g.difficulty);
    Plan plan;
    plan.difficulty = g.difficulty;
    plan.answers.assign(static_cast<std::size_t>(g.right), Answer{Answer::Right, 800});
    plan.answers.push_back(g.last);
    const replay::testing::Run run = replay::testing::PlayPlan(plan, true);
    ASSERT_TRUE(run.replay);
    const nlohmann::json j = Review(*run.replay, std::to_string(g.difficulty));
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j["difficulty"], g.difficulty);
    EXPECT_EQ(j["attribution"], learn::kAttribution);
    const auto& stages = j["stages"];
    ASSERT_EQ(stages.size(), static_cast<std::size_t>(g.right + 1));
    for (int s = 0; s < g.right; ++s) {
      EXPECT_EQ(stages[s]["stage"], s + 1);
      EXPECT_EQ(stages[s]["result"], "found");
      // Answered 800 ms after the first frame: within a frame of it.
      EXPECT_NEAR(stages[s]["ms"].get<int>(), 800, 40);
    }
    const auto& last = stages[g.right];
    EXPECT_EQ(last["result"], g.lastResult);
    if (g.last.what == Answer::Wait) {
      // The clock of stage 2 on 鬼凡: what was left of stage 1's plus five seconds.
      EXPECT_GT(last["ms"].get<int>(), 9000);
    } else {
      EXPECT_NEAR(last["ms"].get<int>(), static_cast<int>(g.last.afterMs), 40);
    }
    EXPECT_EQ(stages[0]["odd"]["glyph"], g.odd);
    EXPECT_EQ(stages[0]["common"]["glyph"], g.common);
  }
}

TEST(LearnReview, GlyphsAreKanjiWithFactsOrSaidWhatTheyAre) {
  Plan plan;
  plan.difficulty = 1;
  plan.answers = {Answer{Answer::Right, 500}, Answer{Answer::Right, 500},
                  Answer{Answer::Right, 500}, Answer{Answer::Wrong, 500}};
  const replay::testing::Run run = replay::testing::PlayPlan(plan, true);
  ASSERT_TRUE(run.replay);
  const nlohmann::json j = Review(*run.replay, "glyphs");
  const auto& s = j["stages"];
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0]["odd"], (nlohmann::json{{"glyph", "Σ"},
                                         {"kanji", false},
                                         {"kind", "Greek letter"},
                                         {"kindJapanese", "ギリシャ文字"}}));
  EXPECT_EQ(s[0]["common"]["kind"], "Latin letter");
  EXPECT_EQ(s[1]["odd"]["kind"], "katakana");
  const auto& three = s[2]["odd"];  // 三
  EXPECT_EQ(three["kanji"], true);
  EXPECT_EQ(three["grade"], 1);
  EXPECT_EQ(three["strokes"], 3);
  EXPECT_NE(std::find(three["on"].begin(), three["on"].end(), "サン"), three["on"].end());
  EXPECT_NE(std::find(three["meanings"].begin(), three["meanings"].end(), "three"),
            three["meanings"].end());
  EXPECT_EQ(s[3]["odd"]["glyph"], "凹");
  EXPECT_EQ(s[3]["result"], "missed");
}

// The page's review is the same writer's, meanings in the player's language.
TEST(LearnReview, ThePagesReviewHasTheChosenLanguagesMeanings) {
  learn::Library library;
  learn::Facts three;
  three.grade = 1;
  three.strokes = 3;
  three.on = {"サン"};
  three.meanings[learn::kEnglish] = {"three"};
  three.meanings[learn::kFrench] = {"trois"};
  library.facts["三"] = three;
  const std::vector<learn::StageReview> stages = {
      {1, "メ", "ノ", learn::StageResult::kFound, 1200},
      {2, "三", "二", learn::StageResult::kMissed, 800}};
  const nlohmann::json j = nlohmann::json::parse(
      replay::ReviewJson({true, 1, 40, 2, "練習 1年"}, stages, library, learn::kFrench));
  EXPECT_EQ(j["title"], "練習 1年");
  EXPECT_EQ(j["level"], 1);
  EXPECT_EQ(j["language"], "fr");
  ASSERT_EQ(j["languages"].size(), static_cast<std::size_t>(learn::kLanguages));
  EXPECT_EQ(j["languages"][1], (nlohmann::json{{"code", "fr"}, {"name", "Français"}}));
  EXPECT_EQ(j["stages"][0]["odd"]["kindJapanese"], "カタカナ");
  const auto& odd = j["stages"][1]["odd"];
  EXPECT_EQ(odd["meanings"], nlohmann::json::array({"trois"}));
  EXPECT_EQ(odd["gradeJapanese"], "1年");
  // 二 is not in this library: a kanji all the same, its fields empty.
  const auto& common = j["stages"][1]["common"];
  EXPECT_EQ(common["kanji"], true);
  EXPECT_EQ(common["strokes"], 0);
  EXPECT_TRUE(common["meanings"].empty());
  EXPECT_EQ(j["attribution"], learn::kAttribution);
}

}  // namespace

namespace {

// The review scene after a game of the desktop's own path: R at the ranking.
TEST(LearnReview, RAtTheRankingShowsTheGamesStagesWithTheirTimes) {
  const struct {
    int practiceLevel;
    const char* what;
  } kGames[] = {{0, "鬼凡"}, {4, "practice"}};
  for (const auto& g : kGames) {
    SCOPED_TRACE(g.what);
    Plan plan;
    plan.difficulty = 2;
    plan.practiceLevel = g.practiceLevel;
    plan.answers = {Answer{Answer::Right, 700}, Answer{Answer::Right, 1500},
                    Answer{Answer::Wrong, 400}};
    plan.review = true;
    // Down to the second stage, the meanings in Portuguese, the game's cards written.
    plan.reviewKeys = {platform::Key::Down, platform::Key::Left, platform::Key::E};
    Scene shown = Scene::None;
    int selected = -1;
    std::vector<learn::StageReview> stages;
    std::string firstOdd;
    plan.atEnd = [&](TForm1& f) {
      shown = f.scene;
      selected = f.review.selected;
      if (f.reviewStages) stages = *f.reviewStages;
      firstOdd = platform::ToUtf8(f.play.oddGlyph[0]);
      if (const char* shot = std::getenv("MIKIWAME_REVIEW_PICTURE")) f.backBuffer->SaveToFile(shot);
    };
    const replay::testing::Run run = replay::testing::PlayPlan(plan, false);
    EXPECT_EQ(shown, Scene::Review);
    EXPECT_EQ(selected, 1);
    EXPECT_NE(run.practiceFile.find("language=pt\n"), std::string::npos) << run.practiceFile;
    const std::vector<learn::CardRow> cards = learn::ReadCardFile(run.reviewCards);
    ASSERT_EQ(cards.size(), 3u) << run.reviewCards;
    EXPECT_EQ(cards[0].front, stages.empty() ? "" : stages[0].odd + " " + stages[0].common);
    ASSERT_EQ(stages.size(), 3u);
    EXPECT_EQ(stages[0].odd, firstOdd);
    EXPECT_EQ(stages[0].result, learn::StageResult::kFound);
    EXPECT_EQ(stages[2].result, learn::StageResult::kMissed);
    // Times from the frames' own ticks, the player's counted from its first look at the
    // stage: within two frames of each other.
    EXPECT_NEAR(static_cast<int>(stages[0].ms), 700, 66);
    EXPECT_NEAR(static_cast<int>(stages[1].ms), 1500, 66);
    EXPECT_NEAR(static_cast<int>(stages[2].ms), 400, 66);
  }
}

}  // namespace

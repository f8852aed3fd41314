// Whole games played as a player plays them, from the title to the ranking.
#include "game_support.h"

namespace {

class GameFull : public GameFixture {
 protected:
  // The title's frame found difficulty d under the mouse; the player clicks.
  void StartFromTitle(int d) {
    form->scene = Scene::Title;
    Frame();
    form->hoverItem = d;
    os->Click(320, 240, os->now);
    app->ProcessMessages();
    ASSERT_EQ(form->scene, Scene::Play);
    ASSERT_EQ(form->play.difficulty, d);
  }

  void TimeOut() {
    os->CursorAway();
    for (int i = 0; i < 5000 && form->scene == Scene::Play; ++i) Frame();
  }
};

TEST_F(GameFull, EveryStageOfEveryDifficultyCanBeCleared) {
  const struct {
    int d;
    int score;  // every answer one frame after the stage began
  } cases[] = {{1, 12750}, {2, 12250}, {3, 11700}};
  for (const auto& c : cases) {
    SCOPED_TRACE("difficulty " + std::to_string(c.d));
    StartFromTitle(c.d);
    for (int s = 1; s <= 25; ++s) {
      ASSERT_EQ(form->play.stage, s);
      ASSERT_EQ(form->scene, Scene::Play);
      Answer();
    }
    EXPECT_EQ(form->play.stage, 26);
    EXPECT_EQ(form->play.score, c.score);
    EXPECT_EQ(SoundCount("HAZURE"), 0u);
    // Best of the default table: a new first place, named next.
    EXPECT_EQ(form->scene, Scene::RankInFirst);
    EXPECT_EQ(form->ranking.score[c.d][0], c.score);
    EXPECT_EQ(form->ranking.stage[c.d][0], "ALL");
  }
}

TEST_F(GameFull, ALostGameEndsInTheRankingSceneItsScoreEarns) {
  enum How { kWrong, kTimeOut };
  const struct {
    int d, cleared;
    How how;
    int score;
    Scene scene;
  } cases[] = {
      {1, 4, kWrong, 900, Scene::RankInThird},      // between the default 3rd (500) and 2nd (1000)
      {3, 6, kTimeOut, 1050, Scene::RankInSecond},  // above the default 2nd
      {2, 0, kTimeOut, 0, Scene::GameRankingNormal},  // does not rank: the ranking of difficulty 2
      {3, 0, kWrong, 0, Scene::GameRankingHard},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("difficulty " + std::to_string(c.d) + ", " + std::to_string(c.cleared) +
                 " stages cleared");
    StartFromTitle(c.d);
    for (int s = 0; s < c.cleared; ++s) Answer();
    std::size_t hazure = SoundCount("HAZURE");
    if (c.how == kWrong) {
      AnswerWrong();
    } else {
      TimeOut();
      EXPECT_EQ(form->play.timeLeft, 0);
    }
    EXPECT_EQ(SoundCount("HAZURE"), hazure + 1);
    EXPECT_EQ(form->play.stage, c.cleared + 1);
    EXPECT_EQ(form->play.score, c.score);
    EXPECT_EQ(form->scene, c.scene);
  }
}

}  // namespace

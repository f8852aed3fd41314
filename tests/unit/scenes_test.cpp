// The scene table's columns against the scene arithmetic and against each other.
#include "app/scenes.h"

#include <gtest/gtest.h>

namespace {

// The tests below loop over this list, so a new scene is checked only once it is added here.
// Scene::None is left out and has its own check.
const Scene kAll[] = {Scene::Title,
                      Scene::Settings,
                      Scene::SettingsRankingEasy,
                      Scene::SettingsRankingNormal,
                      Scene::SettingsRankingHard,
                      Scene::Play,
                      Scene::RankInFirst,
                      Scene::RankInSecond,
                      Scene::RankInThird,
                      Scene::GameRankingEasy,
                      Scene::GameRankingNormal,
                      Scene::GameRankingHard,
                      Scene::World,
                      Scene::Help,
                      Scene::Paused,
                      Scene::Busy};

TEST(SceneTable, RankingPagesAndNameEntriesAgreeWithTheirScenes) {
  // Difficulties count from 1 because a ranking column of 0 marks a scene that shows no ranking.
  for (int d = 1; d <= 3; ++d) {
    EXPECT_EQ(SceneRowOf(SettingsRankingOf(d)).ranking, d);
    EXPECT_EQ(SceneRowOf(GameRankingOf(d)).ranking, d);
  }
  int rankingPages = 0;
  for (Scene s : kAll) {
    const SceneRow& row = SceneRowOf(s);
    // Comparing the row's own scene catches a lookup that hands back another scene's row, whose
    // columns could otherwise pass.
    EXPECT_EQ(row.scene, s) << "no row";
    if (row.ranking != 0) ++rankingPages;
  }
  // Three difficulties, each with a settings page and a game page, make 3 * 2 = 6; a seventh would
  // be a scene wrongly given a ranking.
  EXPECT_EQ(rankingPages, 6);
  // Places count from 0 here, unlike difficulties.
  for (int place = 0; place < 3; ++place) {
    EXPECT_TRUE(IsRankIn(RankInOf(place)));
    EXPECT_EQ(RankInPlace(RankInOf(place)), place);
  }
  EXPECT_FALSE(IsRankIn(Scene::Play));
  EXPECT_FALSE(IsRankIn(Scene::None));
}

TEST(SceneTable, NoReplayStartsWhereSomethingIsUnderWay) {
  for (Scene s : kAll) {
    const SceneRow& row = SceneRowOf(s);
    // The rules bind only scenes that allow watching; the rest may hold any values.
    if (!row.mayWatch) continue;
    EXPECT_EQ(row.inGame, InGame::No) << s << ": a watch would stop the game's recording";
    EXPECT_NE(row.highlight, Highlight::SettingsMenu) << s << ": a choice would be dropped";
    EXPECT_TRUE(row.input) << s;
  }
  // A game starts from the title only, and never from inside another.
  for (Scene s : kAll) {
    const SceneRow& row = SceneRowOf(s);
    if (row.startsGames) {
      EXPECT_EQ(row.inGame, InGame::No) << s;
    }
  }
  // The loop would also pass if no row started games, so the title is checked by name.
  EXPECT_TRUE(SceneRowOf(Scene::Title).startsGames);
}

}  // namespace

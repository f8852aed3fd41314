// The built-in stage sets and the arming of a game.
#include <set>

#include "game_support.h"

using platform::Sjis;
using platform::ToUtf8;

namespace {

class GameStageSets : public GameFixture {};

// The three sets as the design tables give them: odd glyphs of stages 1 to 25, then the
// common glyphs in the same order.
const struct {
  const char* odd;
  const char* common;
} kTables[3] = {
    {"Σメ三凹自子ち間由幻姉明巳考木釘尼弁式朗御酢茅餅莱",
     "Ｍノ二凸白了さ問田幼妹朋己老森針尻牟弐郎脚酎芽餡蓬"},
    {"弁酢姉脳社衰塊賂崩冦貨続重謡島屑琶凌数磨弼遺鯵麺薇",
     "牟酎妹悩杜哀魂賄萌冠貸読垂揺鳥屠琵陵類摩粥遣惨麹薔"},
    {"金入宮挨侍胃御葡濡嫌徼懐鴫蜴募餅獨蟲鮪瓠魎鸛甓籤已",
     "全人官埃待冑脚萄懦鎌激壊鴎蜥幕餡濁蠢鰤瓢魍鶴甕懺巳"},
};

TEST_F(GameStageSets, EachSetMatchesItsTableAndHoldsOneDoubleByteCharacterPerGlyph) {
  std::set<std::string> distinct;
  for (int d = 1; d <= 3; ++d) {
    SCOPED_TRACE("difficulty " + std::to_string(d));
    form->LoadStageSet(d);
    std::string odd, common;
    for (int s = 0; s < 25; ++s) {
      for (const std::string* g : {&form->play.oddGlyph[s], &form->play.commonGlyph[s]}) {
        EXPECT_EQ(g->size(), 2u) << "stage " << s + 1;
        EXPECT_EQ(platform::Cp932CharCount(*g), 1) << "stage " << s + 1;
        distinct.insert(*g);
      }
      EXPECT_NE(form->play.oddGlyph[s], form->play.commonGlyph[s]) << "stage " << s + 1;
      odd += ToUtf8(form->play.oddGlyph[s]);
      common += ToUtf8(form->play.commonGlyph[s]);
    }
    EXPECT_EQ(odd, kTables[d - 1].odd);
    EXPECT_EQ(common, kTables[d - 1].common);
  }
  EXPECT_EQ(distinct.size(), 139u);
  // Stage 1 of set 1: a Greek capital sigma among full-width Latin capital Ms.
  form->LoadStageSet(1);
  EXPECT_EQ(ToUtf8(form->play.oddGlyph[0]), "\u03A3");
  EXPECT_EQ(ToUtf8(form->play.commonGlyph[0]), "\uFF2D");
}

TEST_F(GameStageSets, ArmingResetsTheGameAndSetsTheStartingClock) {
  const struct {
    int d;
    int startTime;
    int firstStageClock;
    const char* lastCommon;
  } cases[] = {{1, 10, 15, "蓬"}, {2, 5, 10, "薔"}, {3, 0, 5, "巳"}};
  for (const auto& c : cases) {
    SCOPED_TRACE("difficulty " + std::to_string(c.d));
    // Leftovers of a game of another difficulty are all replaced.
    form->LoadStageSet(c.d == 3 ? 1 : 3);
    form->play.stage = 17;
    form->play.score = 4321;
    form->play.oddCell = 42;
    form->play.difficulty = 7;
    form->LoadStageSet(c.d);
    EXPECT_EQ(form->play.stage, 1);
    EXPECT_EQ(form->play.score, 0);
    EXPECT_EQ(form->play.timeLeft, c.startTime);
    EXPECT_EQ(form->play.oddCell, 42);
    EXPECT_EQ(form->play.difficulty, 7);  // the doors set it, not the arming
    EXPECT_EQ(form->play.commonGlyph[24], Sjis(c.lastCommon));

    form->StartStage();
    EXPECT_EQ(form->play.timeLeft, c.firstStageClock);
  }
  // Music off: the player is not touched, not even its file name.
  EXPECT_TRUE(os->midiLog.empty());
  EXPECT_TRUE(form->MediaPlayer1.FileName.empty());
}

TEST_F(GameStageSets, EveryGlyphHasAFaceThatDrawsIt) {
  // A glyph the face lacks would draw as the same fallback mark as any other missing glyph;
  // real glyphs of a pair draw differently.
  for (int d = 1; d <= 3; ++d) {
    form->LoadStageSet(d);
    for (int s = 0; s < 25; ++s) {
      SCOPED_TRACE("difficulty " + std::to_string(d) + " stage " + std::to_string(s + 1));
      auto odd = gametest::Reference(16, 0, 0, ToUtf8(form->play.oddGlyph[s]));
      auto common = gametest::Reference(16, 0, 0, ToUtf8(form->play.commonGlyph[s]));
      EXPECT_NE(gametest::FirstDifference(*odd, *common, {0, 0, 30, 30}), "");
      EXPECT_GT(common->Canvas().TextWidth(form->play.commonGlyph[s]), 10);
    }
  }
}

}  // namespace

// The ranking: entering a finished game, name entry, the screens and a close during entry.
#include <sys/resource.h>

#include <array>
#include <string>
#include <vector>

#include "menus_support.h"

using namespace menus_test;
using platform::clAqua;
using platform::clWhite;

namespace {

// The fields go score, name, stage, while the file stores name, score, stage; mind this when
// copying values from one to the other.
struct Row {
  std::int32_t score;
  std::string name, stage;
  bool operator==(const Row& o) const {
    return score == o.score && name == o.name && stage == o.stage;
  }
};

// GoogleTest uses this for the rows inside a Table as well, so a failed comparison shows readable
// rows and not bytes.
std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << "{" << r.score << ", \"" << r.name << "\", \"" << r.stage << "\"}";
}

using Table = std::array<Row, 3>;

// d runs from 1 to 3, as in the form's own arrays; the rows come out best first.
Table TableOf(const TForm1& f, int d) {
  Table t;
  for (int r = 0; r < 3; ++r)
    t[r] = {f.ranking.score[d][r], f.ranking.name[d][r], f.ranking.stage[d][r]};
  return t;
}

// The default rows for difficulty 1, from first to third place.
const Row kGorbo{1500, "Gorbo", "15"}, kTenpel{1000, "Tenpel", "10"}, kRik{500, "Rik", "5"};

}  // namespace

class MenuRanking : public MenuTest {};

TEST_F(MenuRanking, EnterRankingPlacesTheScoreBelowEqualOnesAndOpensTheField) {
  CreateForm();
  struct Case {
    const char* name;
    int difficulty, score, stage;
    Scene scene;
    Table table;  // of the difficulty played
  };
  // A new score goes below those it equals: 1500 lands second under the first 1500, and 500 does
  // not enter at all. The rows beneath move down whole and the last drops out. The new row keeps
  // the name that stood at its place until one is typed, so 1200 appears as "Tenpel" above the
  // real Tenpel row. An empty table marks a difficulty other than 1, whose rows are not compared.
  const Case cases[] = {
      {"above 1st", 1, 2000, 17, Scene::RankInFirst, {Row{2000, "Gorbo", "17"}, kGorbo, kTenpel}},
      {"equal to 1st",
       1,
       1500,
       15,
       Scene::RankInSecond,
       {kGorbo, Row{1500, "Tenpel", "15"}, kTenpel}},
      {"between 1st and 2nd",
       1,
       1200,
       12,
       Scene::RankInSecond,
       {kGorbo, Row{1200, "Tenpel", "12"}, kTenpel}},
      {"equal to 2nd", 1, 1000, 10, Scene::RankInThird, {kGorbo, kTenpel, Row{1000, "Rik", "10"}}},
      {"just above 3rd", 1, 510, 6, Scene::RankInThird, {kGorbo, kTenpel, Row{510, "Rik", "6"}}},
      {"equal to 3rd", 1, 500, 5, Scene::GameRankingEasy, {kGorbo, kTenpel, kRik}},
      {"below 3rd", 2, 0, 1, Scene::GameRankingNormal, {}},
      {"all clear", 2, 99990, 26, Scene::RankInFirst, {}},
      {"hard, not ranking", 3, 10, 2, Scene::GameRankingHard, {}},
      {"no difficulty counts as hard", 0, 20, 3, Scene::GameRankingHard, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the default table with the field closed and holding stale text, so
    // that opening, focusing and clearing it must all come from EnterRanking.
    form->ResetRanking();
    form->Edit1.SetVisible(false);
    form->Edit1.SetEnabled(false);
    form->Edit1.SetText("left over");
    form->play.difficulty = c.difficulty;
    form->play.score = c.score;
    form->play.stage = c.stage;
    form->EnterRanking();
    EXPECT_EQ(form->scene, c.scene);
    const bool ranks = IsRankIn(c.scene);
    EXPECT_EQ(form->Edit1.Visible(), ranks);
    EXPECT_EQ(form->Edit1.Enabled(), ranks);
    EXPECT_EQ(form->Edit1.Focused(), ranks);
    EXPECT_EQ(os->textInput, ranks);
    // The text is checked only when the field opens; for a score that does not rank, leftover text
    // may remain.
    if (ranks) {
      EXPECT_EQ(form->Edit1.Text(), "");
    }
    if (c.difficulty == 1) {
      EXPECT_EQ(TableOf(*form, 1), c.table);
    }
    // Stage 26 is stored as the word "ALL" and not as a number.
    if (c.stage == 26 && ranks) {
      EXPECT_EQ(form->ranking.stage[c.difficulty][0], "ALL");
    }
  }
  // Every case above left the other tables alone.
  form->ResetRanking();
  // 5000 beats the first place of difficulty 2, so that table's old first and second rows must now
  // stand second and third, while the tables on either side stay as they were.
  form->play.difficulty = 2, form->play.score = 5000, form->play.stage = 9;
  form->EnterRanking();
  EXPECT_EQ(TableOf(*form, 1), (Table{kGorbo, kTenpel, kRik}));
  EXPECT_EQ(form->ranking.score[3][0], 1500);
  EXPECT_EQ(TableOf(*form, 2)[1], (Row{1500, "Pekoto", "15"}));
  EXPECT_EQ(TableOf(*form, 2)[2], (Row{1000, "Warabeka", "10"}));
}

TEST_F(MenuRanking, EnterCommitsTheTypedNameAndShowsTheRanking) {
  CreateForm();
  struct Case {
    std::string typed;  // UTF-8 as the input method delivers it
    std::string stored;
  };
  // An empty entry is stored as "dummy", but two blanks count as a name. Typed text is converted
  // from UTF-8 to the table's Shift-JIS: each kanji takes two bytes and each half-width kana one,
  // so the last name becomes 7 bytes.
  const Case cases[] = {
      {"Taro", "Taro"},
      {"", "dummy"},
      {"  ", "  "},
      {"山田ﾀﾛｳ", "\x8E\x52\x93\x63\xC0\xDB\xB3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    form->ResetRanking();
    // 1200 lies between the default 1500 and 1000, so the entry takes second place, index 1 in the
    // checks below.
    form->play.difficulty = 2, form->play.score = 1200, form->play.stage = 12;
    form->EnterRanking();
    ASSERT_EQ(form->scene, Scene::RankInSecond);
    if (!c.typed.empty()) os->Type(c.typed, os->now);
    os->Type("x", os->now);  // edits never commit
    // Takes the "x" away again, so the field holds just the typed text, while both an ordinary
    // character and a Backspace have passed through the key handling.
    os->PressKey(platform::Key::Backspace, os->now);
    // Typed input waits in a queue until this runs. Checking the scene before Return is sent shows
    // that the edits alone did not commit.
    app->ProcessMessages();
    EXPECT_EQ(form->scene, Scene::RankInSecond);
    os->PressKey(platform::Key::Return, os->now);
    app->ProcessMessages();
    EXPECT_EQ(form->scene, Scene::GameRankingNormal);
    EXPECT_EQ(form->ranking.name[2][1], c.stored);
    EXPECT_EQ(form->ranking.score[2][1], 1200);
    EXPECT_EQ(form->ranking.name[2][0], "Pekoto");
    EXPECT_FALSE(form->Edit1.Visible());
    EXPECT_FALSE(form->Edit1.Enabled());
    EXPECT_FALSE(os->textInput);
  }
}

TEST_F(MenuRanking, KeyPressOnlyActsOnEnter) {
  CreateForm();
  struct Case {
    const char* name;
    Scene scene;
    int difficulty;
    char key;
    // The handler takes the key by reference: Enter comes back as 0, which means it was consumed,
    // and other keys pass on unchanged to the field.
    char keyAfter;
    Scene sceneAfter;
    bool fieldOpen;
  };
  // Enter closes the field even where there is nothing to commit. Outside name entry, or with
  // difficulty 0, the scene stays the same and no name is stored.
  const Case cases[] = {
      {"a letter", Scene::RankInFirst, 1, 'a', 'a', Scene::RankInFirst, true},
      {"backspace", Scene::RankInThird, 3, 8, 8, Scene::RankInThird, true},
      {"escape", Scene::RankInSecond, 2, 27, 27, Scene::RankInSecond, true},
      {"enter outside name entry", Scene::GameRankingEasy, 1, 13, 0, Scene::GameRankingEasy, false},
      {"enter without a difficulty", Scene::RankInFirst, 0, 13, 0, Scene::RankInFirst, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form->ResetRanking();
    // The field is opened by hand because these cases skip EnterRanking; some pair an open field
    // with a scene that would not normally have one.
    form->Edit1.SetEnabled(true);
    form->Edit1.SetText("Name");
    form->Edit1.SetVisible(true);
    form->scene = c.scene;
    form->play.difficulty = c.difficulty;
    char key = c.key;
    form->Edit1KeyPress(&form->Edit1, key);
    EXPECT_EQ(key, c.keyAfter);
    EXPECT_EQ(form->scene, c.sceneAfter);
    EXPECT_EQ(form->Edit1.Visible(), c.fieldOpen);
    EXPECT_EQ(form->Edit1.Enabled(), c.fieldOpen);
    // Looks through all nine names, so a name written to the wrong table or rank would be found
    // too.
    for (int d = 1; d <= 3; ++d) {
      for (int r = 0; r < 3; ++r) EXPECT_NE(form->ranking.name[d][r], "Name");
    }
  }
}

TEST_F(MenuRanking, ScreensShowPaddingForDisplayOnly) {
  CreateForm();
  // The row values try the limits of the padding. Scores are filled with zeros to seven digits,
  // and the eight digits of 12345678 show uncut. A stage shorter than two characters gets one zero
  // in front: "5" shows as "05" and an empty one as "0". The empty name draws nothing, so the
  // expected picture has no text at 150, 332.
  form->ranking.name[2][0] = "\x8E\x52\x93\x63";  // 山田
  form->ranking.score[2][0] = 1234567;
  form->ranking.stage[2][0] = "ALL";
  form->ranking.name[2][1] = "";
  form->ranking.score[2][1] = 0;
  form->ranking.stage[2][1] = "";
  form->ranking.name[2][2] = "  b";
  form->ranking.score[2][2] = 12345678;
  form->ranking.stage[2][2] = "5";
  BlackOut(*form->backBuffer);
  form->DrawRanking(2);
  EXPECT_TRUE(SamePicture(*form->backBuffer, {
                                                 {0, 0, 45, clAqua, "ランキング「鬼凡」"},
                                                 {50, 266, 20, clWhite, "1st"},
                                                 {50, 332, 20, clWhite, "2nd"},
                                                 {50, 398, 20, clWhite, "3rd"},
                                                 {150, 200, 20, clWhite, "Name"},
                                                 {150, 266, 20, clWhite, "山田"},
                                                 {150, 398, 20, clWhite, "  b"},
                                                 {350, 200, 20, clWhite, "Score"},
                                                 {350, 266, 20, clWhite, "1234567"},
                                                 {350, 332, 20, clWhite, "0000000"},
                                                 {350, 398, 20, clWhite, "12345678"},
                                                 {500, 200, 20, clWhite, "Stage"},
                                                 {500, 266, 20, clWhite, "ALL"},
                                                 {500, 332, 20, clWhite, "0"},
                                                 {500, 398, 20, clWhite, "05"},
                                             }));
  // The stored texts must stay unpadded, since they are what the close writes to the file.
  EXPECT_EQ(form->ranking.stage[2][2], "5");
  EXPECT_EQ(form->ranking.stage[2][1], "");

  const char* headings[] = {"ランキング「鬼簡」", "ランキング「鬼凡」", "ランキング「鬼畜」"};
  // Difficulty 2 was compared above with its special rows; these two use the default table.
  for (int d : {1, 3}) {
    BlackOut(*form->backBuffer);
    form->DrawRanking(d);
    std::vector<Text> expected = {{0, 0, 45, clAqua, headings[d - 1]},
                                  {50, 266, 20, clWhite, "1st"},
                                  {50, 332, 20, clWhite, "2nd"},
                                  {50, 398, 20, clWhite, "3rd"},
                                  {150, 200, 20, clWhite, "Name"}};
    for (int r = 0; r < 3; ++r) {
      // Rows stand 66 pixels apart, at 266, 332 and 398. Names are held in Shift-JIS and must be
      // turned into UTF-8 for the expected texts.
      expected.push_back(
          {150, 266 + 66 * r, 20, clWhite, platform::ToUtf8(form->ranking.name[d][r])});
    }
    const char* scores[] = {"0001500", "0001000", "0000500"};
    const char* stages[] = {"15", "10", "05"};
    expected.push_back({350, 200, 20, clWhite, "Score"});
    for (int r = 0; r < 3; ++r) expected.push_back({350, 266 + 66 * r, 20, clWhite, scores[r]});
    expected.push_back({500, 200, 20, clWhite, "Stage"});
    for (int r = 0; r < 3; ++r) expected.push_back({500, 266 + 66 * r, 20, clWhite, stages[r]});
    EXPECT_TRUE(SamePicture(*form->backBuffer, expected)) << "difficulty " << d;
  }

  // Unlike the table, this screen shows the score without leading zeros.
  form->play.score = 1500;
  BlackOut(*form->backBuffer);
  form->DrawRankIn();
  EXPECT_TRUE(SamePicture(*form->backBuffer, {{0, 0, 90, clAqua, "ランクイン"},
                                              {100, 300, 20, clWhite, "SCORE : 1500"}}));
}

// A hand-made line of 300,000 characters draws as much of it as the picture shows, at no
// great cost in memory, and goes back to the file whole.
TEST_F(MenuRanking, HugeStoredTextsDrawWhatShowsAndAreKeptWhole) {
  std::string name, stage(300000, '9');
  for (int i = 0; i < 300000; ++i) name += "\x8E\x9A";  // 字
  CreateForm();
  form->ranking.name[1][0] = name;
  form->ranking.stage[1][0] = stage;
  rusage before{}, after{};
  // Taken after the long strings and the form exist, so that their memory is already counted.
  // ru_maxrss is a peak that does not fall, in kilobytes on Linux, so the difference is how far
  // drawing pushed it up; the limit of 100 * 1024 is 100 megabytes.
  getrusage(RUSAGE_SELF, &before);
  BlackOut(*form->backBuffer);
  form->DrawRanking(1);
  getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 100 * 1024) << "kilobytes more at the peak";

  std::string shownName;
  for (int i = 0; i < 40; ++i) shownName += "字";  // more than the 490 pixels left of it
  // The long name runs on through the score and stage columns of its row, so texts overlap there.
  // The list goes column by column, as in the other ranking pictures.
  std::vector<Text> expected = {{0, 0, 45, clAqua, "ランキング「鬼簡」"},
                                {50, 266, 20, clWhite, "1st"},
                                {50, 332, 20, clWhite, "2nd"},
                                {50, 398, 20, clWhite, "3rd"},
                                {150, 200, 20, clWhite, "Name"},
                                {150, 266, 20, clWhite, shownName},
                                {150, 332, 20, clWhite, "Tenpel"},
                                {150, 398, 20, clWhite, "Rik"},
                                {350, 200, 20, clWhite, "Score"},
                                {350, 266, 20, clWhite, "0001500"},
                                {350, 332, 20, clWhite, "0001000"},
                                {350, 398, 20, clWhite, "0000500"},
                                {500, 200, 20, clWhite, "Stage"},
                                {500, 266, 20, clWhite, std::string(40, '9')},
                                {500, 332, 20, clWhite, "10"},
                                {500, 398, 20, clWhite, "05"}};
  EXPECT_TRUE(SamePicture(*form->backBuffer, expected));

  form->Close();
  // Difficulty 1's first place is the first entry in the file, so comparing the start is enough to
  // show that both long texts were saved uncut.
  const std::string first = name + "\r\n1500\r\n" + stage + "\r\n";
  EXPECT_EQ(ReadFile("pekoto.dat").substr(0, first.size()), first);
}

TEST_F(MenuRanking, CloseDuringNameEntrySavesTheEntryWithTheOldName) {
  CreateForm();
  form->play.difficulty = 1, form->play.score = 2000, form->play.stage = 26;
  form->EnterRanking();
  os->Type("Half", os->now);
  // Lets the typed letters reach the field before the window closes; without Return they are still
  // not a committed name.
  Frame();
  os->CloseWindow(os->now);
  RunLoop();
  EXPECT_TRUE(app->Terminated());
  auto lines = DefaultFileLines();
  lines[1] = "2000", lines[2] = "ALL";  // new 1st, still under the old 1st name
  // The file is grouped by rank, so one difficulty's entries are nine lines apart: indexes 0, 9
  // and 18 hold the names for difficulty 1. The old first and second rows move down one rank each,
  // and Rik's row is gone.
  lines[9] = "Gorbo", lines[10] = "1500", lines[11] = "15";
  lines[18] = "Tenpel", lines[19] = "1000", lines[20] = "10";
  EXPECT_EQ(ReadFile("pekoto.dat"), JoinLines(lines));
}

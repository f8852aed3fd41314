// Title and settings scenes: pictures, hit rectangles, clicks and the screen toggle.
#include <string>
#include <vector>

#include "menus_support.h"

using namespace menus_test;
using platform::clAqua;
using platform::clWhite;
using platform::clYellow;

namespace {

// That is 648, the outer width once CreateFramedForm has set a left frame of 3 and a right frame
// of 5. The title scene and the centred window are both measured by it, so the frame values there
// and here must change together.
constexpr int kOuterWidth = 640 + 3 + 5;  // client plus the fake's left and right frame

struct Point {
  int x, y;
};

// The title points sit at x = 320, which is inside the entries whether they are centred on 648 in
// a window or on 640 in full screen, so one set serves both. kNowhere misses the entries of the
// title and of the settings.
const Point kOnEasy{320, 250}, kOnNormal{320, 290}, kOnHard{320, 330}, kOnSettings{320, 370},
    kOnQuit{320, 410}, kOnMusic{120, 210}, kOnScreen{120, 260}, kOnView{280, 310},
    kOnReset{280, 360}, kOnBack{120, 410}, kNowhere{5, 470};

// `highlighted` is the item number from 1 to 5, and 0 means none. The heading takes index 0 of the
// list, so the item number indexes its own entry directly: 4 picks the settings entry at y = 240 +
// 40 * 3 = 360.
std::vector<Text> TitleTexts(int W, int highlighted) {
  const char* entries[] = {"鬼簡", "鬼凡", "鬼畜", "設定", "終了"};
  std::vector<Text> texts{{(W - TextWidth(90, "見極王")) / 2, 30, 90, clAqua, "見極王"}};
  for (int i = 0; i < 5; ++i) {
    texts.push_back({(W - TextWidth(20, entries[i])) / 2, 240 + 40 * i, 20, clWhite, entries[i]});
  }
  // The highlighted entry is added a second time at the end, because texts are drawn in list order
  // and the red box has to cover the white text already there.
  if (highlighted) {
    Text t = texts[highlighted];
    t.redGround = true;
    texts.push_back(t);
  }
  return texts;
}

}  // namespace

class MenuTitle : public MenuTest {};

TEST_F(MenuTitle, HitRectanglesAtTheirInclusiveBorders) {
  CreateFramedForm();
  struct Case {
    int x, y, item;
  };
  // Item n covers x from 297 to 348 and 24 rows from y = 240 + 40 * (n - 1), borders included.
  // Item 2 thus runs from 280 to 303, and the cases step one pixel over such borders, where the
  // answer must be 0.
  const Case cases[] = {
      {296, 250, 0}, {297, 250, 1}, {348, 250, 1}, {349, 250, 0}, {320, 239, 0}, {320, 240, 1},
      {320, 263, 1}, {320, 264, 0}, {320, 279, 0}, {320, 280, 2}, {297, 303, 2}, {348, 304, 0},
      {320, 320, 3}, {320, 343, 3}, {320, 360, 4}, {320, 383, 4}, {320, 400, 5}, {348, 423, 5},
      {320, 424, 0}, {296, 410, 0}, {349, 410, 0},
  };
  for (const Case& c : cases) {
    os->MoveCursor(c.x, c.y);
    // No case expects -7, so a frame that left hoverItem unset would fail even where the answer is
    // 0.
    form->hoverItem = -7;
    Frame();
    EXPECT_EQ(form->hoverItem, c.item) << "at (" << c.x << ", " << c.y << ")";
  }
  os->CursorAway();
  Frame();
  EXPECT_EQ(form->hoverItem, 0);
}

TEST_F(MenuTitle, PictureCentredOnTheOuterWidthWithTheEntryUnderTheMouseOnRed) {
  CreateFramedForm();
  struct Case {
    Point mouse;
    int highlighted;
  };
  // The pointer at (-1, -1) is off the client area and must highlight nothing; (348, 343) is the
  // last pixel of the third entry.
  for (const Case& c :
       {Case{{-1, -1}, 0}, Case{kOnEasy, 1}, Case{{348, 343}, 3}, Case{kOnQuit, 5}}) {
    os->MoveCursor(c.mouse.x, c.mouse.y);
    // DrawReference starts from black, so the back buffer must as well, or what an earlier case
    // drew would count as a difference.
    BlackOut(*form->backBuffer);
    form->DrawTitle();
    EXPECT_TRUE(SamePicture(*form->backBuffer, TitleTexts(kOuterWidth, c.highlighted)))
        << "highlighted " << c.highlighted;
  }
}

TEST_F(MenuTitle, FullScreenCentresOnTheScreenWidth) {
  auto lines = DefaultFileLines();
  // Index 28 is the file's last line, the screen mode. The file has to be in place before the form
  // is created, since the stored mode decides how the form starts.
  lines[28] = "1";
  WriteFile("pekoto.dat", JoinLines(lines));
  CreateFramedForm();
  // Without a frame the outer width equals the client's 640, so the texts move 4 pixels left of
  // where they are in the window: 320 instead of 324 as the centre.
  ASSERT_EQ(form->Width(), 640);
  os->MoveCursor(kOnSettings.x, kOnSettings.y);
  BlackOut(*form->backBuffer);
  form->DrawTitle();
  EXPECT_TRUE(SamePicture(*form->backBuffer, TitleTexts(640, 4)));
}

TEST_F(MenuTitle, ClickActsOnTheItemOfTheFrameOnScreenNotOnTheClickPosition) {
  CreateFramedForm();
  struct Case {
    Point shown, clicked;
    Scene scene;
  };
  for (const Case& c :
       {Case{kOnSettings, kNowhere, Scene::Settings}, Case{kNowhere, kOnSettings, Scene::Title}}) {
    // The first case ends in the settings, so the second needs the title set again.
    form->scene = Scene::Title;
    // This first frame fixes the hovered item that the click will act on. In the first case it is
    // the settings entry, so a click at (5, 470) still opens the settings; in the second it is
    // none, so a click right on the entry does nothing.
    os->MoveCursor(c.shown.x, c.shown.y);
    Frame();
    // The click arrives while the next frame waits, after it drew with the old position.
    os->Click(c.clicked.x, c.clicked.y, os->now + 10);
    Frame();
    EXPECT_EQ(form->scene, c.scene);
  }
}

TEST_F(MenuTitle, ClicksChangeScenesByTheTable) {
  CreateFramedForm();
  struct Case {
    Scene from;
    Point at;
    Scene to;
  };
  const Scene title = Scene::Title, settings = Scene::Settings, play = Scene::Play;
  // The misses are chosen close to a hit: y = 270 lies between the first title entry, ending at
  // 263, and the second, starting at 280, and x = 301 is one pixel right of the ranking entry. The
  // ranking scenes take a click at any of the positions tried, while the name entry and the busy
  // scene ignore it.
  const Case cases[] = {
      {title, kOnEasy, play},
      {title, kOnNormal, play},
      {title, kOnHard, play},
      {title, kOnSettings, settings},
      {title, {320, 270}, title},
      {title, kNowhere, title},
      {settings, kOnView, Scene::SettingsRankingEasy},
      {settings, kOnBack, title},
      {settings, kOnMusic, settings},
      {settings, kOnReset, settings},
      {settings, {210, 210}, settings},
      {settings, {301, 310}, settings},
      {Scene::SettingsRankingEasy, kNowhere, Scene::SettingsRankingNormal},
      {Scene::SettingsRankingNormal, kOnQuit, Scene::SettingsRankingHard},
      {Scene::SettingsRankingHard, {639, 0}, settings},
      {Scene::GameRankingEasy, kNowhere, title},
      {Scene::GameRankingNormal, kOnEasy, title},
      {Scene::GameRankingHard, {600, 20}, title},
      {Scene::RankInFirst, kOnEasy, Scene::RankInFirst},
      {Scene::Busy, kOnEasy, Scene::Busy},
  };
  for (const Case& c : cases) {
    std::vector<Scene> scenesWhileWaiting;
    // The hook holds a reference to this round's vector, so it has to be removed before the round
    // ends; a later wait would otherwise write to a destroyed object.
    os->onWait = [&] { scenesWhileWaiting.push_back(form->scene); };
    form->scene = c.from;
    os->MoveCursor(c.at.x, c.at.y);
    // A frame must run with the pointer in place, as the click uses the item that frame found. The
    // scenes noted while it waited are then thrown away, leaving just those that follow the click.
    Frame();
    scenesWhileWaiting.clear();
    os->Click(c.at.x, c.at.y, os->now);
    app->ProcessMessages();
    EXPECT_EQ(form->scene, c.to) << "from " << c.from << " at (" << c.at.x << ", " << c.at.y << ")";
    // A game start keeps the busy scene for as long as the doors take.
    if (c.to == Scene::Play) {
      for (Scene s : scenesWhileWaiting) EXPECT_EQ(s, Scene::Busy);
    }
    os->onWait = nullptr;
  }
  EXPECT_FALSE(app->Terminated());
}

TEST_F(MenuTitle, QuitClosesTheProgramAndSavesTheFile) {
  CreateFramedForm();
  ClickAt(kOnQuit.x, kOnQuit.y);
  EXPECT_TRUE(app->Terminated());
  // No file was stored beforehand and no setting was touched, so closing must write the default
  // table with music on and the window.
  EXPECT_EQ(ReadFile("pekoto.dat"), JoinLines(DefaultFileLines()));
}

class MenuSettings : public MenuTest {};

TEST_F(MenuSettings, HitRectanglesOfTheTwoWidths) {
  CreateFramedForm();
  form->scene = Scene::Settings;
  struct Case {
    int x, y, item;
  };
  // The music, screen and back entries end at x = 151, the two ranking entries at x = 300. Item
  // numbers don't follow the rows: the screen entry is the second row but item 5. The values at x
  // = 200 and 270 are no targets, so (200, 210) gives 0.
  const Case cases[] = {
      {100, 200, 1}, {151, 223, 1}, {99, 210, 0},  {152, 210, 0}, {200, 210, 0}, {275, 210, 0},
      {100, 199, 0}, {100, 224, 0}, {100, 250, 5}, {151, 273, 5}, {152, 260, 0}, {210, 260, 0},
      {100, 274, 0}, {100, 300, 2}, {300, 323, 2}, {301, 310, 0}, {99, 310, 0},  {100, 324, 0},
      {100, 350, 3}, {300, 373, 3}, {301, 360, 0}, {151, 400, 4}, {152, 410, 0}, {100, 423, 4},
      {100, 424, 0}, {200, 410, 0}, {100, 349, 0}, {300, 299, 0},
  };
  for (const Case& c : cases) {
    os->MoveCursor(c.x, c.y);
    form->hoverItem = -7;
    Frame();
    EXPECT_EQ(form->hoverItem, c.item) << "at (" << c.x << ", " << c.y << ")";
  }
}

TEST_F(MenuSettings, PictureMarksTheSettingsInYellowAndTheLabelUnderTheMouseOnRed) {
  CreateFramedForm();
  struct Case {
    int musicOn, fullScreen;
    Point mouse;
    Text highlight;
  };
  // The three highlights cover a short label, a long one and each mix of values; the last row has
  // no red ground and stands for a pointer outside, so its empty text is not drawn.
  const Case cases[] = {
      {1, 0, kOnScreen, {100, 250, 20, clWhite, "画面", true}},
      {0, 1, kOnReset, {100, 350, 20, clWhite, "ランキング初期化", true}},
      {1, 1, kOnMusic, {100, 200, 20, clWhite, "音楽", true}},
      {0, 0, {-1, -1}, {0, 0, 20, clWhite, "", false}},
  };
  for (const Case& c : cases) {
    form->musicOn = c.musicOn;
    form->fullScreen = c.fullScreen;
    os->MoveCursor(c.mouse.x, c.mouse.y);
    BlackOut(*form->backBuffer);
    form->DrawSettings();
    std::vector<Text> expected = {
        {0, 0, 90, clAqua, "設定"},
        {100, 200, 20, clWhite, "音楽"},
        {200, 200, 20, clWhite, "あり"},
        {270, 200, 20, clWhite, "なし"},
        {100, 250, 20, clWhite, "画面"},
        {200, 250, 20, clWhite, "フル"},
        {270, 250, 20, clWhite, "ウィンドウ"},
        {100, 300, 20, clWhite, "ランキングを見る"},
        {100, 350, 20, clWhite, "ランキング初期化"},
        {100, 400, 20, clWhite, "戻る"},
        // The current values again in yellow, over their white text.
        c.musicOn ? Text{200, 200, 20, clYellow, "あり"} : Text{270, 200, 20, clYellow, "なし"},
        c.fullScreen ? Text{200, 250, 20, clYellow, "フル"}
                     : Text{270, 250, 20, clYellow, "ウィンドウ"},
    };
    // The highlight goes last because its red box must cover the white label drawn earlier in the
    // list.
    if (c.highlight.redGround) expected.push_back(c.highlight);
    EXPECT_TRUE(SamePicture(*form->backBuffer, expected))
        << "music " << c.musicOn << " screen " << c.fullScreen;
  }
}

TEST_F(MenuSettings, MusicTogglesAndResetRestoresOnlyTheRanking) {
  CreateFramedForm();
  form->scene = Scene::Settings;
  ClickAt(kOnMusic.x, kOnMusic.y);
  EXPECT_EQ(form->musicOn, 0);
  ClickAt(kOnMusic.x, kOnMusic.y);
  EXPECT_EQ(form->musicOn, 1);

  // Music is set away from its default first; a reset that also restored the settings would
  // otherwise go unnoticed.
  form->musicOn = 0;
  // The first index is the place from 1 to 3, the second the difficulty from 0 to 2. The three
  // changes differ in both indexes and in the kind of value, so between them they touch each place
  // and each difficulty.
  form->ranking.score[2][1] = 4321;
  form->ranking.name[3][2] = "x";
  form->ranking.stage[1][0] = "ALL";
  ClickAt(kOnReset.x, kOnReset.y);
  EXPECT_EQ(form->scene, Scene::Settings);
  EXPECT_EQ(form->musicOn, 0);
  EXPECT_EQ(form->fullScreen, 0);
  EXPECT_EQ(form->ranking.score[2][1], 1000);
  EXPECT_EQ(form->ranking.name[3][2], "Pomu\x8C\x52\x91\x82");
  EXPECT_EQ(form->ranking.stage[1][0], "15");
  EXPECT_FALSE(FileExists("pekoto.dat"));  // written only at close
}

// A quick double-click gives a click and then a double-click; the double-click is no click.
// Pressing on, the presses pair up again: the third is a click, the fourth is not.
TEST_F(MenuSettings, SecondPressOfADoubleClickIsNoClick) {
  CreateFramedForm();
  // `presses` is how many are sent, `musicOn` and `scene2` what must hold afterwards. Three
  // presses count as two clicks, so music goes from 1 to 0 and back to 1; four also count as two,
  // which takes the easy ranking through normal to hard.
  struct Case {
    Scene scene;
    Point at;
    int presses;
    int musicOn;
    Scene scene2;
  } cases[] = {
      {Scene::Settings, kOnMusic, 1, 0, Scene::Settings},
      {Scene::Settings, kOnMusic, 2, 0, Scene::Settings},
      {Scene::Settings, kOnMusic, 3, 1, Scene::Settings},
      {Scene::SettingsRankingEasy, kNowhere, 2, 1, Scene::SettingsRankingNormal},
      {Scene::SettingsRankingEasy, kNowhere, 4, 1, Scene::SettingsRankingHard},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scene << ", " << c.presses << " presses");
    form->scene = c.scene;
    form->musicOn = 1;
    os->MoveCursor(c.at.x, c.at.y);
    Frame();
    // The press number n is passed along as the click count, and the presses are queued together
    // before any is handled, as in a fast series.
    for (int n = 1; n <= c.presses; ++n) os->Click(c.at.x, c.at.y, os->now, n);
    app->ProcessMessages();
    EXPECT_EQ(form->musicOn, c.musicOn);
    EXPECT_EQ(form->scene, c.scene2);
  }
}

struct ToggleCase {
  const char* name;
  int desktopW, desktopH;
  const char* line29;  // as stored at start-up
  bool refuseAtStart, refuseAtToggle;
  // An empty list means the toggle must not touch the display at all: a desktop already at 640 by
  // 480 needs no switch, and a full screen whose switch was refused at start has nothing to
  // restore.
  std::vector<std::string> log;  // display calls of the toggle alone
  int fullScreen;
};

class ScreenToggle : public MenuTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(ScreenToggle, FollowsTheDisplayRows) {
  const ToggleCase& c = GetParam();
  os->desktopW = c.desktopW, os->desktopH = c.desktopH;
  // This must be set before the form exists, because a stored "1" makes the program try the switch
  // during start-up. The second setting below then governs the toggle alone.
  os->refuseSwitch = c.refuseAtStart;
  auto lines = DefaultFileLines();
  lines[28] = c.line29;
  WriteFile("pekoto.dat", JoinLines(lines));
  CreateFramedForm();
  form->scene = Scene::Settings;
  os->refuseSwitch = c.refuseAtToggle;
  os->MoveCursor(kOnScreen.x, kOnScreen.y);
  Frame();
  // Calls made during start-up are dropped here, so the log compared below belongs to the click.
  os->displayLog.clear();
  os->Click(kOnScreen.x, kOnScreen.y, os->now);
  app->ProcessMessages();

  EXPECT_EQ(os->displayLog, c.log);
  EXPECT_EQ(form->fullScreen, c.fullScreen);
  EXPECT_EQ(form->scene, Scene::Settings);
  int screenW = 0, screenH = 0;
  // The size is read after the toggle, so full screen is compared with the switched 640 by 480 and
  // the window with the restored desktop.
  os->ScreenSize(screenW, screenH);
  if (c.fullScreen == 1) {
    EXPECT_FALSE(os->window.bordered);
    EXPECT_TRUE(os->window.onTop);
    EXPECT_EQ(form->Left(), 0);
    EXPECT_EQ(form->Top(), 0);
    EXPECT_EQ(form->Width(), screenW);
    EXPECT_EQ(form->Height(), screenH);
  } else {
    EXPECT_TRUE(os->window.bordered);
    EXPECT_FALSE(os->window.onTop);
    EXPECT_EQ(form->ClientWidth(), 640);
    EXPECT_EQ(form->ClientHeight(), 480);
    // On 1920 by 1080 this gives 636 and 286. On a 640 by 480 desktop the framed window is larger
    // than the screen, so it gives -4 and -14 and the frame hangs over the edges.
    EXPECT_EQ(form->Left(), (screenW - kOuterWidth) / 2);
    EXPECT_EQ(form->Top(), (screenH - (480 + 24 + 4)) / 2);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Menu, ScreenToggle,
    ::testing::Values(
        ToggleCase{"WindowToFull", 1920, 1080, "0", false, false, {"switch 640x480x32"}, 1},
        ToggleCase{"WindowSwitchRefused", 1920, 1080, "0", false, true, {"switch 640x480x32"}, 0},
        ToggleCase{"FullToWindow", 1920, 1080, "1", false, false, {"restore"}, 0},
        ToggleCase{"FullThatNeverSwitched", 1920, 1080, "1", true, true, {}, 0},
        ToggleCase{"WindowToFullOn640x480", 640, 480, "0", false, false, {}, 1},
        ToggleCase{"FullToWindowOn640x480", 640, 480, "1", false, false, {"restore"}, 0}),
    [](const ::testing::TestParamInfo<ToggleCase>& info) { return std::string(info.param.name); });

// F11 and Alt+Return do what the settings' screen entry does, on every scene but the busy one,
// never reach the name field, and the file's screen line stores the result.
TEST_F(MenuTest, ScreenKeyTogglesAsTheSettingsEntryDoes) {
  os->desktopW = 1920, os->desktopH = 1080;
  CreateFramedForm();
  platform::Event key;
  key.type = platform::Event::ScreenKey;
  // The name field is shown and focused with a known text, so a screen key that leaked into it
  // would show up in the comparison after the loop.
  form->Edit1.SetVisible(true);
  form->Edit1.SetEnabled(true);
  form->Edit1.SetFocus();
  form->Edit1.SetText("AB");
  for (Scene scene : {Scene::Title, Scene::Settings, Scene::SettingsRankingEasy, Scene::Play,
                      Scene::RankInFirst, Scene::GameRankingEasy}) {
    form->scene = scene;
    os->displayLog.clear();
    os->QueueNow(key);
    app->ProcessMessages();
    EXPECT_EQ(form->fullScreen, 1) << scene;
    EXPECT_FALSE(os->window.bordered) << scene;
    EXPECT_EQ(form->Width(), 640) << scene;  // the switched screen
    // The second press returns to the window, which the next scene's round relies on as its
    // starting state.
    os->QueueNow(key);
    app->ProcessMessages();
    EXPECT_EQ(form->fullScreen, 0) << scene;
    EXPECT_TRUE(os->window.bordered) << scene;
    EXPECT_EQ(form->Left(), (1920 - kOuterWidth) / 2) << scene;
    EXPECT_EQ(os->displayLog, (std::vector<std::string>{"switch 640x480x32", "restore"}));
    EXPECT_EQ(form->scene, scene);
  }
  EXPECT_EQ(form->Edit1.Text(), "AB");

  // While the scene is busy the key must be dropped: neither the mode nor the display may change.
  form->scene = Scene::Busy;
  os->displayLog.clear();
  os->QueueNow(key);
  app->ProcessMessages();
  EXPECT_EQ(form->fullScreen, 0);
  EXPECT_TRUE(os->displayLog.empty());

  form->Edit1.SetVisible(false);
  form->scene = Scene::Title;
  os->QueueNow(key);
  app->ProcessMessages();
  // Quitting from full screen has to store "1", although the program started with the default "0".
  ASSERT_EQ(form->fullScreen, 1);
  ClickAt(kOnQuit.x, kOnQuit.y);
  EXPECT_TRUE(app->Terminated());
  std::vector<std::string> lines = DefaultFileLines();
  lines[28] = "1";
  EXPECT_EQ(ReadFile("pekoto.dat"), JoinLines(lines));
}

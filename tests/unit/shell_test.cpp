// The application shell: start-up, frame loop, scrolling background, display modes, close.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "display/DisplayMode.h"
#include "fake/game_fixture.h"
#include "platform/system.h"

using platform::TColor;

namespace {

class Shell : public GameTest {};

// What a player sees at start-up without a stored file: a window, then the title.
TEST_F(Shell, StartUpShowsTheTitleInAWindowAndWritesNothing) {
  CreateForm();
  EXPECT_EQ(os->window.caption, "見極王");
  EXPECT_TRUE(os->window.hasIcon);
  EXPECT_TRUE(os->window.bordered);
  EXPECT_EQ(form->ClientWidth(), 640);
  EXPECT_EQ(form->ClientHeight(), 480);
  EXPECT_TRUE(os->displayLog.empty());  // no switch tried
  EXPECT_TRUE(os->errors.empty());
  EXPECT_FALSE(form->Edit1.Visible());
  EXPECT_EQ(os->presents, 0);  // no frame before the loop runs
  EXPECT_FALSE(FileExists("pekoto.dat"));

  Frame();
  EXPECT_EQ(os->presents, 1);
  // The logo stands in aqua above the items; the pointer is on nothing, so no item is red.
  int aqua = 0, red = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const TColor c = ShownPixel(x, y);
      if (c == platform::clAqua && y < 200) ++aqua;
      if (c == platform::clRed) ++red;
    }
  }
  EXPECT_GT(aqua, 0);
  EXPECT_EQ(red, 0);
  EXPECT_EQ(form->hoverItem, 0);
  // The title answers: the settings show music on and the window, the defaults of no file.
  const platform::TPoint p = form->MenuItemPoint(Scene::Title, 4);
  os->MoveCursor(p.x, p.y);
  Frame();
  os->Click(p.x, p.y, os->now);
  app->ProcessMessages();
  EXPECT_EQ(form->scene, Scene::Settings);
  EXPECT_EQ(form->musicOn, 1);
  EXPECT_EQ(form->fullScreen, 0);
}

TEST_F(Shell, WindowedLayoutCentresTheOuterWindow) {
  os->frameLeft = os->frameRight = 3;
  os->frameTop = 26;
  os->frameBottom = 3;
  os->desktopW = 1280;
  os->desktopH = 1024;
  CreateForm();
  EXPECT_EQ(form->Width(), 646);
  EXPECT_EQ(form->Height(), 509);
  EXPECT_EQ(os->window.left, (1280 - 646) / 2);
  EXPECT_EQ(os->window.top, (1024 - 509) / 2);
  EXPECT_EQ(os->window.clientW, 640);
  EXPECT_EQ(os->window.clientH, 480);

  // On a 640 by 480 desktop the frame pushes the window off the top-left.
  os->desktopW = 640;
  os->desktopH = 480;
  form->ApplyWindowedLayout();
  EXPECT_EQ(os->window.left, -3);
  EXPECT_EQ(os->window.top, -14);
}

// Each phase that ends turns the motion by 45 degrees; eight phases make 20 seconds.
TEST_F(Shell, BackgroundPhasesTurnEveryTwoAndAHalfSeconds) {
  CreateForm();
  const int expected[9][2] = {{0, 4},   {4, 4},  {4, 0},  {4, -4}, {0, -4},
                              {-4, -4}, {-4, 0}, {-4, 4}, {0, 4}};
  std::uint32_t start = form->bg.phaseTick;
  for (int phase = 0; phase <= 8; ++phase) {
    os->now = start + 2500 * phase;
    form->ScrollBackground();
    EXPECT_EQ(form->bg.dx, expected[phase][0]) << "after phase " << phase;
    EXPECT_EQ(form->bg.dy, expected[phase][1]) << "after phase " << phase;
    EXPECT_EQ(form->bg.phase, phase % 8 + 1);
    // Just before the next change nothing turns.
    os->now = start + 2500 * phase + 2499;
    form->ScrollBackground();
    EXPECT_EQ(form->bg.dx, expected[phase][0]);
  }
  EXPECT_EQ(form->bg.phaseTick, start + 20000);
}

TEST_F(Shell, BackgroundTakesOnePhaseStepAfterALongAbsence) {
  CreateForm();
  os->now += 60000;
  form->ScrollBackground();
  EXPECT_EQ(form->bg.phase, 2);
  EXPECT_EQ(form->bg.dx, 4);
  EXPECT_EQ(form->bg.phaseTick, os->now);
}

// Every pixel of the frame is the tile pixel it should be: no gap and no jump at any offset.
TEST_F(Shell, BackgroundCoversTheFrameAtEveryOffset) {
  CreateForm();
  auto& tile = form->bgTile->Canvas();
  for (int dx : {-4, 0, 4}) {
    for (int dy : {-4, 0, 4}) {
      form->bg.x = -128;
      form->bg.y = -96;
      form->bg.dx = dx;
      form->bg.dy = dy;
      form->bg.phaseTick = os->now;
      for (int step = 0; step < 40; ++step) {
        int oldX = form->bg.x, oldY = form->bg.y;
        form->ScrollBackground();
        ASSERT_GE(form->bg.x, -255);
        ASSERT_LE(form->bg.x, -1);
        ASSERT_GE(form->bg.y, -191);
        ASSERT_LE(form->bg.y, -1);
        // A reset moves by exactly one tile, so the picture moves by the step alone.
        EXPECT_EQ(((form->bg.x - oldX - dx) % 128 + 128) % 128, 0);
        EXPECT_EQ(((form->bg.y - oldY - dy) % 96 + 96) % 96, 0);
        for (int y = 0; y < 480; y += 37) {
          for (int x = 0; x < 640; x += 29) {
            int tx = ((x - form->bg.x) % 128 + 128) % 128;
            int ty = ((y - form->bg.y) % 96 + 96) % 96;
            ASSERT_EQ(Pixel(x, y), tile.Pixel(tx, ty)) << x << "," << y;
          }
        }
      }
    }
  }
}

TEST_F(Shell, FrameDrawsPresentsWaitsAndClearsDone) {
  CreateForm();
  std::uint32_t begin = os->now;
  int presentsAtWait = -1;
  os->onWait = [&] {
    if (presentsAtWait < 0) presentsAtWait = os->presents;
  };
  bool done = true;
  form->AppIdle(form, done);
  EXPECT_FALSE(done);
  EXPECT_EQ(presentsAtWait, 1);  // presented before the wait
  EXPECT_EQ(os->now, begin + 33);
  EXPECT_EQ(form->bg.y, -92);  // the background moved one step
  EXPECT_EQ(ShownPixel(320, 240), Pixel(320, 240));
}

TEST_F(Shell, BusyAndUnknownScenesPresentTheFrameUnchanged) {
  CreateForm();
  Frame();
  for (Scene scene : {Scene::Busy, Scene::None, static_cast<Scene>(13)}) {
    form->scene = scene;
    TColor before = Pixel(100, 100);
    int presents = os->presents;
    std::uint32_t begin = os->now;
    Frame();
    EXPECT_EQ(Pixel(100, 100), before);
    EXPECT_EQ(os->presents, presents + 1);
    EXPECT_EQ(os->now, begin + 33);
  }
}

TEST_F(Shell, WaitFrameHandlesEventsUntilTheDeadline) {
  CreateForm();
  int clicks = 0;
  form->Image1.OnClick = [&](platform::TObject*) { ++clicks; };
  os->Click(10, 10, os->now + 10);
  form->WaitFrame(os->now + 33);
  EXPECT_EQ(clicks, 1);
}

// Ticks compare by their signed difference: a deadline past the wrap is waited for, and a
// clock that steps over the deadline and the wrap at once (a long handler) ends the wait.
TEST_F(Shell, WaitFrameAcrossTheTickWrap) {
  CreateForm();
  std::uint32_t handlerMs = 0;
  form->Image1.OnClick = [&](platform::TObject*) { os->now += handlerMs; };
  struct {
    std::uint32_t now, deadline, endsAt;
    std::uint32_t clickAt, handlerMs;  // a click handled that long, when handlerMs > 0
  } cases[] = {
      {0xFFFFFFF0u, 0xFFFFFFF0u + 33, 0x11u, 0, 0},  // deadline past the wrap
      {0xFFFFFF00u, 0xFFFFFFF0u, 0xFFFFFFF0u, 0, 0},
      {5u, 38u, 38u, 0, 0},
      {100u, 50u, 100u, 0, 0},  // already past
      {0xFFFFFFE0u, 0xFFFFFFF0u, 0xFFFFFFE5u + 100, 0xFFFFFFE5u, 100},
  };
  for (const auto& c : cases) {
    os->now = c.now;
    handlerMs = c.handlerMs;
    if (c.handlerMs) os->Click(10, 10, c.clickAt);
    form->WaitFrame(c.deadline);
    EXPECT_EQ(os->now, c.endsAt) << std::hex << c.now << " -> " << c.deadline;
  }
}

TEST_F(Shell, SlowFrameIsFollowedWithoutWait) {
  CreateForm();
  // A scene whose drawing takes 50 ms: the wait finds its deadline past.
  os->onPresent = [&](const platform::TBitmap&) { os->now += 50; };
  std::uint32_t begin = os->now;
  Frame();
  EXPECT_EQ(os->now, begin + 50);
}

TEST_F(Shell, CloseRequestEndsTheLoop) {
  CreateForm();
  os->CloseWindow(os->now + 200);
  RunLoop();
  EXPECT_TRUE(app->Terminated());
  EXPECT_GE(os->presents, 5);
  EXPECT_TRUE(os->window.shown);
  EXPECT_TRUE(os->errors.empty());
}

TEST_F(Shell, ErrorInAFrameIsShownAndTheLoopWaitsForTheNextEvent) {
  CreateForm();
  int frames = 0;
  app->OnIdle = [&](platform::TObject*, bool& done) {
    if (++frames == 1) throw platform::Exception("drawing failed");
    done = false;
    app->Terminate();
  };
  platform::Event move;
  move.type = platform::Event::MouseMove;
  os->Queue(move, os->now + 5000);
  RunLoop();
  ASSERT_EQ(os->errors.size(), 1u);
  EXPECT_EQ(os->errors[0], "見極王|drawing failed");
  EXPECT_EQ(frames, 2);
  EXPECT_GE(os->now, 5000u + 1000u);  // the second frame came only after the event
}

// The door label of a game is read as the doors close; without it the game cannot start.
TEST_F(Shell, ErrorInALongActionLeavesTheBusyScene) {
  namespace fs = std::filesystem;
  CreateForm();
  fs::create_directory(fs::path(workDir) / "empty");
  form->baseDir = workDir + "/empty/";
  auto clickItem = [&](int item) {
    const platform::TPoint p = form->MenuItemPoint(form->scene, item);
    os->MoveCursor(p.x, p.y);
    Frame();
    os->Click(p.x, p.y, os->now);
    app->ProcessMessages();
  };
  // The normal game: the click enters the busy scene, then its doors' label is missing.
  clickItem(2);
  ASSERT_EQ(os->errors.size(), 1u);
  EXPECT_NE(os->errors[0].find("nl.lc"), std::string::npos) << os->errors[0];
  EXPECT_EQ(form->scene, Scene::Title);
  EXPECT_FALSE(app->Terminated());
  // The title takes the pointer and the keys again.
  clickItem(4);
  EXPECT_EQ(form->scene, Scene::Settings);
  os->PressKey(platform::Key::Escape, os->now);
  Frame();
  EXPECT_EQ(form->scene, Scene::Title);
}

class MissingPicture : public GameTest, public ::testing::WithParamInterface<const char*> {};

// Without a picture the error names the file, the program ends, and the stored file stays.
TEST_P(MissingPicture, ShowsTheFileAndNeverWritesTheRanking) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(workDir) / "game";
  fs::create_directory(dir);
  for (const char* name : {"mttlback.lc", "ld.lc", "over.lc", "clr.lc"}) {
    if (std::string(name) != GetParam()) {
      fs::copy_file(std::string(MIKIWAME_DATA_DIR) + name, dir / name);
    }
  }
  os->programPath = (dir / "mikiwame").string();
  WriteFile("pekoto.dat", "stored\r\n");
  CreateForm();
  ASSERT_EQ(os->errors.size(), 1u);
  EXPECT_NE(os->errors[0].find((dir / GetParam()).string()), std::string::npos) << os->errors[0];
  EXPECT_TRUE(app->Terminated());
  RunLoop();
  form->Close();
  EXPECT_EQ(ReadFile("pekoto.dat"), "stored\r\n");
}

INSTANTIATE_TEST_SUITE_P(Pictures, MissingPicture,
                         ::testing::Values("mttlback.lc", "ld.lc", "over.lc", "clr.lc"));

TEST_F(Shell, MissingDataFolderNamesBothPlaces) {
  os->programPath = workDir + "/bin/mikiwame";
  CreateForm();
  ASSERT_EQ(os->errors.size(), 1u);
  EXPECT_NE(os->errors[0].find(workDir + "/bin/mttlback.lc"), std::string::npos);
  EXPECT_NE(os->errors[0].find(workDir + "/share/mikiwame/"), std::string::npos);
  EXPECT_FALSE(FileExists("pekoto.dat"));
}

TEST_F(Shell, InstalledLayoutFindsTheDataFolder) {
  namespace fs = std::filesystem;
  fs::create_directories(fs::path(workDir) / "share/mikiwame");
  for (const char* name : {"mttlback.lc", "ld.lc", "over.lc", "clr.lc"}) {
    fs::copy_file(std::string(MIKIWAME_DATA_DIR) + name,
                  fs::path(workDir) / "share/mikiwame" / name);
  }
  os->programPath = workDir + "/games/mikiwame";
  CreateForm();
  EXPECT_TRUE(os->errors.empty());
  EXPECT_EQ(form->baseDir, workDir + "/share/mikiwame/");
}

// The display-mode routines against a fake display.
class DisplayModes : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    priorScreenWidth = priorScreenHeight = 0;
  }
};

TEST_F(DisplayModes, SwitchKeepsTheDepthAndRecordsThePriorSize) {
  os->depth = 24;
  EXPECT_TRUE(SetDisplayMode(640, 480));
  EXPECT_EQ(os->displayLog, std::vector<std::string>{"switch 640x480x24"});
  EXPECT_EQ(priorScreenWidth, 1920);
  EXPECT_EQ(priorScreenHeight, 1080);
  EXPECT_TRUE(RestoreDisplayMode());
  EXPECT_EQ(os->displayLog.back(), "restore");
  EXPECT_EQ(ScreenColorDepth(), 24);
}

TEST_F(DisplayModes, DecisionRows) {
  struct {
    const char* what;
    int desktopW, desktopH;
    bool refuseEnum, refuseSwitch;
    bool result;
    int priorW, priorH;
    std::vector<std::string> log;
  } rows[] = {
      {"already 640x480", 640, 480, false, false, true, 0, 0, {}},
      {"switch refused", 1024, 768, false, true, false, 1024, 768, {"switch 640x480x32"}},
      {"no settings record", 1024, 768, true, false, false, 1024, 768, {}},
  };
  for (const auto& r : rows) {
    os->desktopW = r.desktopW;
    os->desktopH = r.desktopH;
    os->refuseEnum = r.refuseEnum;
    os->refuseSwitch = r.refuseSwitch;
    os->displayLog.clear();
    priorScreenWidth = priorScreenHeight = 0;
    EXPECT_EQ(SetDisplayMode(640, 480), r.result) << r.what;
    EXPECT_EQ(priorScreenWidth, r.priorW) << r.what;
    EXPECT_EQ(priorScreenHeight, r.priorH) << r.what;
    EXPECT_EQ(os->displayLog, r.log) << r.what;
  }
}

TEST_F(DisplayModes, RestoreWithNothingToRestore) {
  // After a refused switch the sizes still match: nothing is asked of the system.
  os->refuseSwitch = true;
  SetDisplayMode(640, 480);
  os->displayLog.clear();
  EXPECT_TRUE(RestoreDisplayMode());
  EXPECT_TRUE(os->displayLog.empty());
  // On a 640 by 480 desktop with no switch ever made, the prior size is 0 by 0, so the
  // system is asked to return to its stored mode.
  priorScreenWidth = priorScreenHeight = 0;
  os->desktopW = 640;
  os->desktopH = 480;
  EXPECT_TRUE(RestoreDisplayMode());
  EXPECT_EQ(os->displayLog, std::vector<std::string>{"restore"});
}

TEST_F(DisplayModes, FullScreenLayoutCoversTheSwitchedScreen) {
  CreateForm();
  ASSERT_TRUE(SetDisplayMode(640, 480));
  form->ApplyFullScreenLayout();
  EXPECT_FALSE(os->window.bordered);
  EXPECT_TRUE(os->window.onTop);
  EXPECT_EQ(os->window.left, 0);
  EXPECT_EQ(os->window.top, 0);
  EXPECT_EQ(os->window.clientW, 640);
  EXPECT_EQ(os->window.clientH, 480);
}

TEST_F(DisplayModes, CloseRestoresOnlyFromFullScreen) {
  CreateForm();
  form->fullScreen = 0;
  form->Close();
  EXPECT_TRUE(os->displayLog.empty());

  ASSERT_TRUE(SetDisplayMode(640, 480));
  form->fullScreen = 1;
  os->displayLog.clear();
  form->Close();
  EXPECT_EQ(os->displayLog, std::vector<std::string>{"restore"});
}

}  // namespace

namespace {

// Mouse input is taken out one message at a time, with its number; keys stay queued.
TEST_F(Shell, PeekMessageTakesOnlyMouseInput) {
  CreateForm();
  os->Click(30, 40, os->now);
  os->PressKey(platform::Key::Return, os->now);
  platform::Event wheel;
  wheel.type = platform::Event::MouseWheel;
  os->QueueNow(wheel);
  os->Click(1, 2, os->now + 1000);  // not due yet: not waiting in the queue
  std::vector<unsigned> taken;
  platform::TMsg msg;
  while (platform::PeekMessage(msg, platform::WM_MOUSEFIRST, platform::WM_MOUSELAST,
                               platform::PM_REMOVE)) {
    taken.push_back(msg.message);
    if (msg.message == 0x201) {
      EXPECT_EQ(msg.pt.x, 30);
    }
  }
  EXPECT_EQ(taken, (std::vector<unsigned>{0x200, 0x201, 0x202, 0x20A}));
  EXPECT_EQ(os->PendingEvents(), 4u);  // the key and the later click
}

}  // namespace

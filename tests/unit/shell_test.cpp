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

TEST_F(Shell, StartUpLeavesTheDocumentedState) {
  os->now = 5000;
  CreateForm();
  EXPECT_EQ(form->bgX, -128);
  EXPECT_EQ(form->bgY, -96);
  EXPECT_EQ(form->bgDX, 0);
  EXPECT_EQ(form->bgDY, 4);
  EXPECT_EQ(form->bgPhase, 1);
  EXPECT_EQ(form->bgPhaseTick, 5000u);
  EXPECT_EQ(form->scene, 1);
  EXPECT_EQ(form->difficulty, 0);
  EXPECT_EQ(form->hoverItem, 0);
  EXPECT_EQ(form->stage, 0);
  EXPECT_EQ(form->Edit1.Left, 50);
  EXPECT_EQ(form->Edit1.Top, 200);
  EXPECT_FALSE(form->Edit1.Visible());
  EXPECT_FALSE(form->Edit1.Enabled());
  EXPECT_EQ(form->Image1.Width, 640);
  EXPECT_EQ(form->Image1.Height, 480);
  EXPECT_EQ(form->baseDir, std::string(MIKIWAME_DATA_DIR));
  EXPECT_EQ(form->MediaPlayer1.DeviceID(), 0);
  EXPECT_EQ(os->window.caption, "見極王");
  EXPECT_TRUE(os->window.hasIcon);
  // No file: the window layout, no switch tried.
  EXPECT_TRUE(os->window.bordered);
  EXPECT_TRUE(os->displayLog.empty());
  EXPECT_TRUE(os->errors.empty());

  struct {
    TBitmap* bitmap;
    int w, h;
  } sizes[] = {{backBuffer, 640, 480}, {snapshot, 640, 480},  {doorComposite, 640, 480},
               {doorImage, 640, 480},  {bgTile, 128, 96},     {doorLabel, 311, 173},
               {overImage, 640, 480},  {clearImage, 640, 480}};
  for (const auto& s : sizes) {
    ASSERT_NE(s.bitmap, nullptr);
    EXPECT_EQ(s.bitmap->Width(), s.w);
    EXPECT_EQ(s.bitmap->Height(), s.h);
  }
  // No frame is drawn during start-up.
  EXPECT_EQ(os->presents, 0);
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
  std::uint32_t start = form->bgPhaseTick;
  for (int phase = 0; phase <= 8; ++phase) {
    os->now = start + 2500 * phase;
    form->ScrollBackground();
    EXPECT_EQ(form->bgDX, expected[phase][0]) << "after phase " << phase;
    EXPECT_EQ(form->bgDY, expected[phase][1]) << "after phase " << phase;
    EXPECT_EQ(form->bgPhase, phase % 8 + 1);
    // Just before the next change nothing turns.
    os->now = start + 2500 * phase + 2499;
    form->ScrollBackground();
    EXPECT_EQ(form->bgDX, expected[phase][0]);
  }
  EXPECT_EQ(form->bgPhaseTick, start + 20000);
}

TEST_F(Shell, BackgroundTakesOnePhaseStepAfterALongAbsence) {
  CreateForm();
  os->now += 60000;
  form->ScrollBackground();
  EXPECT_EQ(form->bgPhase, 2);
  EXPECT_EQ(form->bgDX, 4);
  EXPECT_EQ(form->bgPhaseTick, os->now);
}

// Every pixel of the frame is the tile pixel it should be: no gap and no jump at any offset.
TEST_F(Shell, BackgroundCoversTheFrameAtEveryOffset) {
  CreateForm();
  auto& tile = bgTile->Canvas();
  for (int dx : {-4, 0, 4}) {
    for (int dy : {-4, 0, 4}) {
      form->bgX = -128;
      form->bgY = -96;
      form->bgDX = dx;
      form->bgDY = dy;
      form->bgPhaseTick = os->now;
      for (int step = 0; step < 40; ++step) {
        int oldX = form->bgX, oldY = form->bgY;
        form->ScrollBackground();
        ASSERT_GE(form->bgX, -255);
        ASSERT_LE(form->bgX, -1);
        ASSERT_GE(form->bgY, -191);
        ASSERT_LE(form->bgY, -1);
        // A reset moves by exactly one tile, so the picture moves by the step alone.
        EXPECT_EQ(((form->bgX - oldX - dx) % 128 + 128) % 128, 0);
        EXPECT_EQ(((form->bgY - oldY - dy) % 96 + 96) % 96, 0);
        for (int y = 0; y < 480; y += 37) {
          for (int x = 0; x < 640; x += 29) {
            int tx = ((x - form->bgX) % 128 + 128) % 128;
            int ty = ((y - form->bgY) % 96 + 96) % 96;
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
  EXPECT_EQ(form->bgY, -92);  // the background moved one step
  EXPECT_EQ(ShownPixel(320, 240), Pixel(320, 240));
}

TEST_F(Shell, BusyAndUnknownScenesPresentTheFrameUnchanged) {
  CreateForm();
  Frame();
  for (int scene : {99, 0, 13}) {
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

TEST_F(Shell, ErrorInALongActionLeavesTheBusyScene) {
  CreateForm();
  form->scene = 99;
  form->LeaveBusyScene();
  EXPECT_EQ(form->scene, 1);
  form->scene = 6;
  form->LeaveBusyScene();
  EXPECT_EQ(form->scene, 6);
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

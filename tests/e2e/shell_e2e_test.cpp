// The application shell in a real window: window, background, single instance, shutdown,
// and a missing picture.
#include <optional>

#include "asset_files.h"
#include "e2e/e2e_fixture.h"

namespace e2e {
namespace {

constexpr int kTileW = 128, kTileH = 96;

// Offsets (ox, oy) at which the tile, laid from its own (ox, oy), shows exactly in region r.
std::vector<std::pair<int, int>> TileOffsets(const Picture& shot, const Picture& tile,
                                             const Rect& r) {
  std::vector<std::pair<int, int>> found;
  for (int oy = 0; oy < kTileH; ++oy) {
    for (int ox = 0; ox < kTileW; ++ox) {
      bool match = true;
      for (int y = r.y; match && y < r.y + r.h; ++y)
        for (int x = r.x; match && x < r.x + r.w; ++x)
          match = shot.At(x, y) == tile.At((x + ox) % kTileW, (y + oy) % kTileH);
      if (match) found.push_back({ox, oy});
    }
  }
  return found;
}

TEST_F(RealWindowTest, WindowIs640By480CaptionedWithTheTitle) {
  Game& g = Launch();
  WindowId w = g.WaitWindow();
  ASSERT_NE(w, 0u) << "no window appeared";
  Rect r;
  ASSERT_TRUE(x_.Geometry(w, r));
  EXPECT_EQ(r.w, 640);
  EXPECT_EQ(r.h, 480);
  EXPECT_EQ(x_.WindowName(w), kTitle);
  EXPECT_EQ(x_.ViewableTopLevels().size(), 1u) << "only the main window shows";
}

// The frame is the tile laid edge to edge, and half a second later the tiles stand elsewhere,
// moved in whole steps of 4 pixels.
TEST_F(RealWindowTest, BackgroundIsTheTileAndScrolls) {
  Picture tile = LoadBmp(kBuildDir + "mttlback.lc");
  ASSERT_EQ(tile.width, kTileW);
  ASSERT_EQ(tile.height, kTileH);
  Game& g = LaunchShown();

  // Left of the menu and below the logo nothing is drawn over the background.
  const Rect clear{8, 160, 100, 60};
  Picture first = g.Shot();
  ASSERT_FALSE(first.Empty());
  EXPECT_GT(first.CountDistinct(), 8) << "the frame is all one colour";
  auto before = TileOffsets(first, tile, clear);
  ASSERT_FALSE(before.empty()) << "the background is not made of the tile";

  SleepMs(500);
  Picture second = g.Shot();
  ASSERT_FALSE(second.Empty());
  EXPECT_GT(second.Differences(first, {0, 0, 640, 480}), 1000) << "the background stands still";
  auto after = TileOffsets(second, tile, clear);
  ASSERT_FALSE(after.empty()) << "the background is not made of the tile";

  bool steppedBy4 = false;
  for (auto [x1, y1] : before)
    for (auto [x2, y2] : after)
      if ((x1 != x2 || y1 != y2) && (x2 - x1) % 4 == 0 && (y2 - y1) % 4 == 0) steppedBy4 = true;
  EXPECT_TRUE(steppedBy4) << "tile offsets " << before[0].first << "," << before[0].second
                          << " then " << after[0].first << "," << after[0].second;
}

TEST_F(RealWindowTest, SecondInstanceEndsWithCode1AndFirstRunsOn) {
  Game& first = LaunchShown();

  Game& second = Launch();
  std::optional<int> code = second.process().WaitExit(10000);
  ASSERT_TRUE(code.has_value()) << "the second instance still runs";
  EXPECT_EQ(*code, 1);

  EXPECT_TRUE(first.process().Running());
  EXPECT_EQ(x_.ViewableTopLevels().size(), 1u) << "the second instance showed a window";
  Picture a = first.Shot();
  SleepMs(200);
  EXPECT_GT(first.Shot().Differences(a, {0, 0, 640, 480}), 0) << "the first stopped drawing";
  EXPECT_FALSE(FileExists(DataPath())) << "the second instance wrote the file";
}

// A stored full-screen setting: the picture fills the 1024x768 screen, scaled by 1.6 with no
// bars, the pointer still lands on the entry under it, and the setting is written back.
TEST_F(RealWindowTest, StoredFullScreenCoversTheScreenScaled) {
  std::vector<std::string> lines = DefaultFileLines();
  lines[28] = "1";
  WriteFile(DataPath(), JoinCrLf(lines));
  Game& g = Launch();
  WindowId w = g.WaitWindow();
  ASSERT_NE(w, 0u);
  Rect r;
  ASSERT_TRUE(WaitUntil([&] { return x_.Geometry(w, r) && r.w == 1024 && r.h == 768; }, 5000))
      << "window " << r.w << "x" << r.h << " at " << r.x << "," << r.y;
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.y, 0);
  // "設定" (picture y 360..383) under the pointer at screen scale stands on red.
  const Rgb red{255, 0, 0};
  g.Move(320 * 16 / 10, 370 * 16 / 10);
  Picture lit = g.WaitShot(
      [&](const Picture& p) {
        return p.Count({480, 576, 96, 38}, red) > 200;
      },
      3000);
  EXPECT_FALSE(lit.Empty()) << "the entry under the pointer is not highlighted";
  g.Close();
  EXPECT_EQ(g.process().WaitExit(5000), std::optional<int>(0));
  EXPECT_EQ(ReadFile(DataPath()), JoinCrLf(lines));
}

// Under a window manager the first window stands centred as a whole, frame and all.
TEST_F(RealWindowTest, FirstWindowIsCentredWithItsFrameUnderAWindowManager) {
  std::string error;
  if (!x_.StartWindowManager(error)) GTEST_SKIP() << error;
  Game& g = LaunchShown();
  int l = 0, t = 0, r = 0, b = 0;
  ASSERT_TRUE(x_.Framed(g.window()) && x_.FrameExtents(g.window(), l, t, r, b))
      << "the window manager drew no frame";
  EXPECT_GT(t, 0);
  // A late move would come from the game's loop: two frames drawn later, and the manager
  // having handled all it was asked by then, the window stands where it will stay.
  for (int frame = 0; frame < 2; ++frame) {
    const Picture before = g.Shot();
    ASSERT_FALSE(g.WaitShot(
                      [&](const Picture& p) {
                        return p.Differences(before, {0, 0, 640, 480}) > 0;
                      },
                      10000)
                     .Empty())
        << "the game stopped drawing";
  }
  ASSERT_TRUE(x_.SyncWindowManager(10000)) << "the window manager stopped answering";
  Rect client;
  ASSERT_TRUE(x_.Geometry(g.window(), client));
  EXPECT_EQ(client.x - l, (1024 - (640 + l + r)) / 2)
      << "frame " << l << " " << t << " " << r << " " << b;
  EXPECT_EQ(client.y - t, (768 - (480 + t + b)) / 2)
      << "frame " << l << " " << t << " " << r << " " << b;
}

// Without a display there is nothing to show: the exit code is not the one that says another
// copy runs.
TEST_F(RealWindowTest, StartWithoutADisplayEndsWithCode2) {
  Game& g = Launch(MIKIWAME_EXE, {{"DISPLAY", ":59999"}});
  std::optional<int> code = g.process().WaitExit(10000);
  ASSERT_TRUE(code.has_value()) << "the program still runs without a display";
  EXPECT_EQ(*code, 2);
  EXPECT_FALSE(FileExists(DataPath()));
}

// A display that goes away ends the game; it must not linger, let alone spin.
TEST_F(RealWindowTest, LostDisplayEndsTheGame) {
  Game& g = LaunchShown();
  x_.Stop();
  EXPECT_TRUE(g.process().WaitExit(3000).has_value()) << "the game outlived its display";
}

TEST_F(RealWindowTest, CloseEndsWithCode0AndWritesTheDefaultFile) {
  Game& g = LaunchShown();
  ASSERT_FALSE(FileExists(DataPath()));
  g.Close();
  std::optional<int> code = g.process().WaitExit(5000);
  ASSERT_TRUE(code.has_value()) << "the program still runs after its window was closed";
  EXPECT_EQ(*code, 0);

  bool crlf = false;
  std::vector<std::string> lines = CrLfLines(ReadFile(DataPath()), crlf);
  EXPECT_TRUE(crlf) << "every line ends with CR LF";
  EXPECT_EQ(lines.size(), 29u);
  EXPECT_EQ(lines, DefaultFileLines());
}

// Without one of its pictures the program shows an error box titled with its name, then ends,
// and never writes a ranking it has not read.
class MissingPictureTest : public RealWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MissingPictureTest, ErrorBoxThenEndWithoutWritingTheFile) {
  const bool fileBefore = GetParam();
  TempDir program;
  ASSERT_FALSE(program.path().empty());
  CopyFile(MIKIWAME_EXE, program / "mikiwame");
  // Every data file but the game-over picture.
  for (const std::string name : assets::kDataFiles)
    if (name != "over.lc") CopyFile(kBuildDir + name, program / name);

  std::vector<std::string> stored = DefaultFileLines();
  stored[0] = "Stored";
  stored[27] = "0";
  if (fileBefore) WriteFile(DataPath(), JoinCrLf(stored));

  Game& g = Launch(program / "mikiwame");
  WindowId box = g.WaitOtherWindow(10000);
  ASSERT_NE(box, 0u) << "no error box appeared";
  EXPECT_EQ(x_.WindowName(box), kTitle);
  EXPECT_TRUE(g.process().Running()) << "the box waits for the player";

  x_.SendDeleteWindow(box);
  std::optional<int> code = g.process().WaitExit(5000);
  ASSERT_TRUE(code.has_value()) << "the program still runs after its error box was closed";
  EXPECT_EQ(*code, 0);
  if (fileBefore)
    EXPECT_EQ(ReadFile(DataPath()), JoinCrLf(stored));
  else
    EXPECT_FALSE(FileExists(DataPath()));
}

INSTANTIATE_TEST_SUITE_P(StoredFile, MissingPictureTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Present" : "Absent"; });

}  // namespace
}  // namespace e2e

// The enlarged picture in real windows: full screen on displays where the nearest scale would
// give copies of one glyph different strokes, a desktop at 200%, and the full-screen keys.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>

#include "e2e/e2e_fixture.h"
#include "e2e/screen_player.h"

namespace e2e {
namespace {

// The 640x480 picture at the largest scale of whole 40ths that fits, centred.
struct View {
  Rect box;
  int num = 40;
};
View EvenView(int w, int h) {
  View v;
  v.num = std::max(40, std::min(w / 16, h / 12));
  v.box = {(w - 16 * v.num) / 2, (h - 12 * v.num) / 2, 16 * v.num, 12 * v.num};
  return v;
}

// How many grid cells show each distinct image, device pixel for device pixel, the most
// common first.
std::vector<int> CellImages(const Picture& raw, const View& v) {
  std::map<std::vector<std::uint32_t>, int> images;
  for (int i = 0; i < kCells; ++i) {
    int x0 = v.box.x + (i / kRows) * v.num, y0 = v.box.y + (i % kRows) * v.num;
    std::vector<std::uint32_t> cell;
    for (int y = y0; y < y0 + v.num; ++y)
      for (int x = x0; x < x0 + v.num; ++x) {
        Rgb c = raw.At(x, y);
        cell.push_back(static_cast<std::uint32_t>(c.r) << 16 | c.g << 8 | c.b);
      }
    ++images[cell];
  }
  std::vector<int> counts;
  for (const auto& [cell, n] : images) counts.push_back(n);
  std::sort(counts.rbegin(), counts.rend());
  return counts;
}

class FullScreenTest : public RealWindowTest, public ::testing::WithParamInterface<const char*> {
 protected:
  FullScreenTest() { screen_ = GetParam(); }
};

// Every copy of the common glyph comes out alike, and a click on the odd one is answered.
TEST_P(FullScreenTest, EveryCopyOfTheGlyphAlikeAndTheOddOneClickable) {
  int w = 0, h = 0;
  ASSERT_EQ(std::sscanf(GetParam(), "%dx%d", &w, &h), 2);
  std::vector<std::string> lines = DefaultFileLines();
  lines[28] = "1";
  WriteFile(DataPath(), JoinCrLf(lines));
  Game& g = Launch();
  ASSERT_NE(g.WaitWindow(), 0u);
  Rect r;
  ASSERT_TRUE(WaitUntil([&] { return x_.Geometry(g.window(), r) && r.w == w && r.h == h; }, 5000))
      << "window " << r.w << "x" << r.h;
  View v = EvenView(w, h);
  g.SetView(v.box, v.num);
  Picture stage = StartEasyGame(g).firstStage;
  ASSERT_FALSE(stage.Empty()) << "no grey grid after the doors";
  Picture raw = g.RawShot();
  ASSERT_EQ(raw.width, w);
  // The bars are black.
  EXPECT_EQ(raw.Count({0, 0, w, v.box.y}, kBlack), w * v.box.y);
  EXPECT_EQ(raw.Count({0, 0, v.box.x, h}, kBlack), v.box.x * h);
  std::vector<int> images = CellImages(raw, v);
  EXPECT_EQ(images, (std::vector<int>{kCells - 1, 1})) << "cell images at " << GetParam();

  Picture last;
  EXPECT_EQ(ClearStages(g, stage, 1, last), 1);
}

INSTANTIATE_TEST_SUITE_P(Display, FullScreenTest, ::testing::Values("1280x800", "2560x1600"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string("At") + info.param;
                         });

class ScaledDesktopTest : public RealWindowTest {
 protected:
  ScaledDesktopTest() { screen_ = "1920x1200"; }
};

// At Xft.dpi 192 the window opens at twice 640x480, centred, every picture pixel a 2x2 block,
// and the pointer lands on what it shows.
TEST_F(ScaledDesktopTest, XftDpi192OpensTwiceTheWindow) {
  x_.SetResources("Xft.antialias:\t1\nXft.dpi:\t192\n");
  Game& g = Launch();
  ASSERT_NE(g.WaitWindow(), 0u);
  Rect r;
  ASSERT_TRUE(WaitUntil([&] { return x_.Geometry(g.window(), r) && r.w == 1280; }, 5000));
  EXPECT_EQ(r.h, 960);
  EXPECT_EQ(r.x, (1920 - 1280) / 2);
  EXPECT_EQ(r.y, (1200 - 960) / 2);
  g.SetView({0, 0, 1280, 960}, 80);
  ASSERT_FALSE(g.WaitShot([](const Picture& p) { return p.CountDistinct() > 8; }, 5000).Empty());
  Picture raw = g.RawShot();
  ASSERT_EQ(raw.width, 1280);
  int uneven = 0;
  for (int y = 0; y < 960; y += 2)
    for (int x = 0; x < 1280; x += 2)
      uneven += !(raw.At(x, y) == raw.At(x + 1, y) && raw.At(x, y) == raw.At(x, y + 1) &&
                  raw.At(x, y) == raw.At(x + 1, y + 1));
  EXPECT_EQ(uneven, 0);
  ClickTitleEntry(g, kSettings);
  EXPECT_FALSE(g.WaitShot(
                    [](const Picture& p) {
                      return p.Count({0, 0, 120, 125}, kAqua) >= 300;
                    },
                    3000)
                   .Empty())
      << "the settings did not open";
}

class ResizedWindowTest : public RealWindowTest {
 protected:
  ResizedWindowTest() { screen_ = "1600x1200"; }
};

// The player drags the window under a window manager to about 1300x1000: the picture follows,
// enlarged evenly (every copy of the glyph alike), and a click on the odd cell is answered.
TEST_F(ResizedWindowTest, PictureFollowsTheWindowUnderAWindowManager) {
  std::string openbox;
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"})
    if (FileExists(std::string(dir) + "/openbox")) openbox = std::string(dir) + "/openbox";
  if (openbox.empty()) GTEST_SKIP() << "openbox is not installed (Debian package openbox)";
  Game& g = LaunchShown();
  // Started after the window: the manager frames the windows it finds.
  Child manager;
  ASSERT_TRUE(manager.Start({openbox, "--sm-disable"}, {{"DISPLAY", x_.name()}}, ""));
  ASSERT_TRUE(WaitUntil([&] { return x_.Framed(g.window()); }, 10000)) << "openbox never framed it";
  Rect r;
  ASSERT_TRUE(x_.Geometry(g.window(), r));
  EXPECT_EQ(r.w, 640);
  x_.Resize(g.window(), 1300, 1000);
  ASSERT_TRUE(
      WaitUntil([&] { return x_.Geometry(g.window(), r) && r.w == 1300 && r.h == 1000; }, 5000))
      << "window " << r.w << "x" << r.h;
  View v = EvenView(1300, 1000);
  g.SetView(v.box, v.num);
  Picture stage = StartEasyGame(g).firstStage;
  ASSERT_FALSE(stage.Empty()) << "no grey grid after the doors";
  EXPECT_EQ(CellImages(g.RawShot(), v), (std::vector<int>{kCells - 1, 1}));
  Picture last;
  EXPECT_EQ(ClearStages(g, stage, 1, last), 1);
  games_.clear();  // the game goes before its window manager
}

// F11 and Alt+Return switch between the window and full screen; the file keeps the last.
TEST_F(RealWindowTest, F11AndAltReturnSwitchTheScreen) {
  Game& g = LaunchShown();
  Rect r;
  auto size = [&](int w, int h) {
    return WaitUntil([&] { return x_.Geometry(g.window(), r) && r.w == w && r.h == h; }, 5000);
  };
  x_.Focus(g.window());
  x_.PressKey("F11");
  EXPECT_TRUE(size(1024, 768)) << "F11 left the window " << r.w << "x" << r.h;
  x_.Focus(g.window());
  x_.PressKey("Alt_L+Return");
  EXPECT_TRUE(size(640, 480)) << "Alt+Return left the window " << r.w << "x" << r.h;
  x_.Focus(g.window());
  x_.PressKey("F11");
  EXPECT_TRUE(size(1024, 768)) << "F11 left the window " << r.w << "x" << r.h;
  g.Close();
  EXPECT_EQ(g.process().WaitExit(5000), std::optional<int>(0));
  std::vector<std::string> lines = DefaultFileLines();
  lines[28] = "1";
  EXPECT_EQ(ReadFile(DataPath()), JoinCrLf(lines));
}

}  // namespace
}  // namespace e2e

// Bitmap sizes and pixels: a sized bitmap's memory is filled only when first used, which must
// look exactly like filling it at once.
#include "platform/bitmap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using platform::TBitmap;
using platform::TColor;

constexpr std::uint32_t kWhite = 0xFFFFFFFFu, kRed = 0xFFFF0000u;

// Every pixel as ARGB, read through the const view as the screen and BitBlt's source do.
std::vector<std::uint32_t> PixelsOf(const TBitmap& b) {
  const std::uint32_t* p = b.Pixels();
  if (!p) return {};
  return std::vector<std::uint32_t>(p, p + static_cast<std::size_t>(b.Width()) * b.Height());
}

TEST(Bitmap, NewPixelsAreWhiteAndDrawnOnesSurviveResizes) {
  const TColor red{255, 0, 0};
  const struct {
    const char* name;
    std::function<void(TBitmap&)> steps;
    int w, h;
    std::vector<std::pair<int, int>> redAt;  // every other pixel white
  } cases[] = {
      {"sized only", [](TBitmap& b) { b.SetWidth(4), b.SetHeight(3); }, 4, 3, {}},
      {"sized twice before any use",
       [](TBitmap& b) { b.SetWidth(4), b.SetHeight(3), b.SetWidth(2), b.SetWidth(5); },
       5,
       3,
       {}},
      {"drawn, then grown",
       [&](TBitmap& b) {
         b.SetWidth(4), b.SetHeight(3), b.Canvas().SetPixel(1, 2, red), b.SetWidth(6);
       },
       6,
       3,
       {{1, 2}}},
      {"drawn, shrunk past it, grown back",
       [&](TBitmap& b) {
         b.SetWidth(4), b.SetHeight(3), b.Canvas().SetPixel(3, 0, red),
             b.Canvas().SetPixel(0, 0, red);
         b.SetWidth(2), b.SetWidth(4);
       },
       4,
       3,
       {{0, 0}}},
  };
  for (const auto& c : cases) {
    TBitmap b;
    c.steps(b);
    ASSERT_EQ(b.Width(), c.w) << c.name;
    ASSERT_EQ(b.Height(), c.h) << c.name;
    std::vector<std::uint32_t> expected(static_cast<std::size_t>(c.w) * c.h, kWhite);
    for (auto [x, y] : c.redAt) expected[static_cast<std::size_t>(y) * c.w + x] = kRed;
    EXPECT_EQ(PixelsOf(b), expected) << c.name;
  }
}

// The start-up sizes bitmaps that a picture then replaces: the picture's pixels must win.
TEST(Bitmap, PictureLoadedOverASizedBitmapKeepsItsPixels) {
  const std::string shipped = std::string(MIKIWAME_DATA_DIR) + "nl.lc";
  TBitmap picture;
  picture.SetWidth(640);
  picture.SetHeight(480);
  picture.LoadFromFile(shipped);
  TBitmap fresh;
  fresh.LoadFromFile(shipped);
  ASSERT_GT(fresh.Width(), 0);
  EXPECT_EQ(picture.Width(), fresh.Width());
  EXPECT_EQ(picture.Height(), fresh.Height());
  EXPECT_EQ(PixelsOf(picture), PixelsOf(fresh));
  EXPECT_NE(PixelsOf(fresh), std::vector<std::uint32_t>(PixelsOf(fresh).size(), kWhite));
}

// What a load gives: the pixels, or the error's text.
std::pair<std::vector<std::uint32_t>, std::string> Load(const std::string& path) {
  TBitmap b;
  try {
    b.LoadFromFile(path);
  } catch (const platform::EFOpenError& e) {
    return {{}, e.what()};
  }
  return {PixelsOf(b), ""};
}

// A picture read early loads exactly as one read when wanted, errors included; an early read
// that failed is not the last word.
TEST(Bitmap, PicturesReadAheadLoadAsPicturesReadNow) {
  const std::string dir = ::testing::TempDir();
  const std::string shipped = std::string(MIKIWAME_DATA_DIR) + "nl.lc";
  const std::string broken = dir + "mk_ahead_broken.lc", late = dir + "mk_ahead_late.lc";
  std::ofstream(broken, std::ios::binary) << "BM not a picture";
  std::remove(late.c_str());
  for (const std::string& path : {shipped, broken, dir + "mk_ahead_missing.lc"}) {
    const auto now = Load(path);
    platform::ReadPicturesAhead({path});
    EXPECT_EQ(Load(path), now) << path;
  }
  EXPECT_FALSE(Load(shipped).first.empty());

  platform::ReadPicturesAhead({late});  // missing when read early, there when wanted
  {
    std::ifstream in(shipped, std::ios::binary);
    std::ofstream(late, std::ios::binary) << in.rdbuf();
  }
  EXPECT_EQ(Load(late), Load(shipped));
  std::remove(broken.c_str());
  std::remove(late.c_str());
}

}  // namespace

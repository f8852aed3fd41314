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

#include "platform/bmp.h"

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

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a load gives: the size and pixels, or the error's text.
struct Loaded {
  int w = 0, h = 0;
  std::vector<std::uint32_t> pixels;
  std::string error;
  bool operator==(const Loaded& o) const {
    return w == o.w && h == o.h && pixels == o.pixels && error == o.error;
  }
};

Loaded Load(const std::string& path) {
  TBitmap b;
  Loaded got;
  try {
    b.LoadFromFile(path);
  } catch (const platform::EFOpenError& e) {
    got.error = e.what();
    return got;
  }
  got.w = b.Width(), got.h = b.Height();  // known before the pixels are
  got.pixels = PixelsOf(b);
  return got;
}

// A load checks the file at once and decodes its pixels beside: what it gives must be what a
// whole read gives, errors included, their texts those of a read without pixels.
TEST(Bitmap, PicturesDecodedBesideLoadAsPicturesReadWhole) {
  const std::string dir = ::testing::TempDir();
  const std::string shipped = std::string(MIKIWAME_DATA_DIR) + "nl.lc";
  const std::string good = ReadWhole(shipped);
  // Headers reaching past the bytes a check reads: the whole file must decide.
  std::vector<std::uint32_t> tiny(3 * 2, 0xFF123456u);
  std::string farHeader = platform::EncodeBmp24(3, 2, tiny.data());
  const std::uint32_t headerSize = 70000, dataAt = 14 + headerSize;
  std::string pad(headerSize - 40, '\0');
  farHeader.insert(54, pad);
  for (int i = 0; i < 4; ++i) farHeader[10 + i] = static_cast<char>(dataAt >> (8 * i));
  for (int i = 0; i < 4; ++i) farHeader[14 + i] = static_cast<char>(headerSize >> (8 * i));
  const struct {
    const char* name;
    std::string bytes;  // none: no file
    bool loads;
  } cases[] = {
      {"shipped", good, true},
      {"headers past the first bytes", farHeader, true},
      {"one byte short", good.substr(0, good.size() - 1), false},
      {"not a picture", "BM not a picture", false},
      {"empty", "", false},
      {"missing", {}, false},
  };
  for (const auto& c : cases) {
    const std::string path = dir + "mk_beside.lc";
    std::remove(path.c_str());
    if (std::string(c.name) != "missing") std::ofstream(path, std::ios::binary) << c.bytes;
    Loaded expected;
    platform::DecodedBmp whole;
    if (platform::DecodeBmp(c.bytes, whole, expected.error)) {
      expected = {whole.width, whole.height, whole.pixels, ""};
    } else {
      platform::SetDrawing(false);  // a read of the headers alone, on this thread
      expected = Load(path);
      platform::SetDrawing(true);
    }
    const Loaded got = Load(path);
    EXPECT_EQ(got.error.empty(), c.loads) << c.name << ": " << got.error;
    EXPECT_TRUE(got == expected) << c.name << ": " << got.error << " / " << expected.error;
    std::remove(path.c_str());
  }
}

}  // namespace

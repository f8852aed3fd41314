// Even enlargement: the scale chosen for a display, the way back for the pointer, and the
// sharp-bilinear scaler's pixels.
#include "platform/scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using platform::scaling::Box;
using platform::scaling::EvenFit;
using platform::scaling::Fit;
using platform::scaling::MapBox;
using platform::scaling::Scaler;
using platform::scaling::UnmapPoint;

constexpr int kCell = 40;  // the game's grid cell

struct DisplayCase {
  int w, h;
  int num;  // scale in 40ths
  Box box;
};
const DisplayCase kDisplays[] = {
    {640, 480, 40, {0, 0, 640, 480}},        {1024, 768, 64, {0, 0, 1024, 768}},
    {1280, 800, 66, {112, 4, 1056, 792}},    {1366, 768, 64, {171, 0, 1024, 768}},
    {1680, 1050, 87, {144, 3, 1392, 1044}},  {1920, 1080, 90, {240, 0, 1440, 1080}},
    {2560, 1600, 133, {216, 2, 2128, 1596}}, {3840, 2160, 180, {480, 0, 2880, 2160}},
};

TEST(EvenScale, LargestScaleThatMakesACellWholeAndFits) {
  for (const DisplayCase& c : kDisplays) {
    Fit f = EvenFit(c.w, c.h, 640, 480, kCell);
    EXPECT_EQ(f.num, c.num) << c.w << "x" << c.h;
    EXPECT_EQ(f.box, c.box) << c.w << "x" << c.h;
    // A cell is num device pixels, and the grid's 16 x 12 cells make the box exactly.
    EXPECT_EQ(f.box.w, 16 * f.num);
    EXPECT_EQ(f.box.h, 12 * f.num);
    // One step larger no longer fits.
    EXPECT_TRUE(16 * (f.num + 1) > c.w || 12 * (f.num + 1) > c.h) << c.w << "x" << c.h;
  }
  // Never reduced: a small area shows the picture unscaled, centred and cut.
  EXPECT_EQ(EvenFit(600, 400, 640, 480, kCell).num, kCell);
  EXPECT_EQ(EvenFit(600, 400, 640, 480, kCell).box, (Box{-20, -40, 640, 480}));
}

// Every device pixel of the box maps back to the picture pixel whose mapped box holds it, every
// picture pixel gets at least one device pixel, and the bars map off the picture.
TEST(EvenScale, PointerMapsBackThroughTheSameScale) {
  for (const DisplayCase& c : kDisplays) {
    Fit f = EvenFit(c.w, c.h, 640, 480, kCell);
    int last = -1;
    for (int x = 0; x < c.w; ++x) {
      int px, py;
      UnmapPoint(f, x, f.box.y, px, py);
      ASSERT_EQ(py, 0);
      bool inside = x >= f.box.x && x < f.box.x + f.box.w;
      ASSERT_EQ(px >= 0 && px < 640, inside) << c.w << " at x " << x;
      if (!inside) continue;
      ASSERT_TRUE(px == last || px == last + 1) << c.w << " at x " << x;  // no pixel skipped
      last = px;
      Box b = MapBox(f, {px, 0, 1, 1});
      ASSERT_TRUE(x >= b.x && x < b.x + b.w) << c.w << " at x " << x;
    }
    EXPECT_EQ(last, 639);
    last = -1;
    for (int y = 0; y < c.h; ++y) {
      int px, py;
      UnmapPoint(f, f.box.x + f.box.w - 1, y, px, py);
      ASSERT_EQ(px, 639);
      bool inside = y >= f.box.y && y < f.box.y + f.box.h;
      ASSERT_EQ(py >= 0 && py < 480, inside) << c.h << " at y " << y;
      if (!inside) continue;
      ASSERT_TRUE(py == last || py == last + 1) << c.h << " at y " << y;
      last = py;
      Box b = MapBox(f, {0, py, 1, 1});
      ASSERT_TRUE(y >= b.y && y < b.y + b.h) << c.h << " at y " << y;
    }
    EXPECT_EQ(last, 479);
  }
}

TEST(EvenScale, DesktopScaleFromGdkScaleElseXftDpi) {
  struct Case {
    const char* gdk;
    const char* resources;
    int scale;
  } cases[] = {
      {nullptr, nullptr, 1},
      {nullptr, "Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 2},
      {nullptr, "Xft.dpi:\t144", 1},      // 1.5 rounds down
      {nullptr, "Xft.dpi: 288.0\n", 3},   // a fraction, and a blank instead of a tab
      {nullptr, "Xft.dpi:\t72\n", 1},     // never below 1
      {nullptr, "Xft.dpi:\tlarge\n", 1},  // not a number
      {nullptr, "*Xft.dpi:\t192\n", 1},   // another resource's name
      {"2", nullptr, 2},
      {"3", "Xft.dpi:\t192\n", 3},  // GDK_SCALE first
      {"", "Xft.dpi:\t192\n", 2},   // set but empty
      {"0", "Xft.dpi:\t192\n", 2},  // not a scale
      {"1.5", "Xft.dpi:\t96\n", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::scaling::DesktopScale(c.gdk, c.resources), c.scale)
        << (c.gdk ? c.gdk : "(unset)") << " / " << (c.resources ? c.resources : "(none)");
  }
}

std::vector<std::uint32_t> Noise(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint32_t> v(static_cast<std::size_t>(n));
  for (auto& p : v) p = rng() | 0xFF000000u;
  return v;
}

std::vector<std::uint32_t> ScaleAll(Scaler& s, const std::vector<std::uint32_t>& pic, int w, int h,
                                    int num) {
  s.Prepare(w, h, num, kCell);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(s.OutWidth()) * s.OutHeight());
  s.Scale(pic.data(), w, out.data(), s.OutWidth());
  return out;
}

TEST(SharpScaler, WholeFactorRepeatsEachPixelAsABlock) {
  const int w = 7, h = 5;
  std::vector<std::uint32_t> pic = Noise(w * h, 1);
  for (int k : {1, 2, 3}) {
    Scaler s;
    std::vector<std::uint32_t> out = ScaleAll(s, pic, w, h, k * kCell);
    ASSERT_EQ(s.OutWidth(), w * k);
    ASSERT_EQ(s.OutHeight(), h * k);
    for (int y = 0; y < h * k; ++y) {
      for (int x = 0; x < w * k; ++x) {
        ASSERT_EQ(out[static_cast<std::size_t>(y * w * k + x)], pic[(y / k) * w + x / k])
            << "factor " << k << " at " << x << "," << y;
      }
    }
  }
}

TEST(SharpScaler, BetweenFactorsOnlyEdgesMixAndEveryCellAlike) {
  // Across a black-to-white edge at 2.25 (one row becomes two alike): two whole black pixels,
  // one mixed at the edge (the sample sits 0.72 of the way into the white one), then white.
  {
    Scaler s;
    const std::vector<std::uint32_t> row = {0xFF000000u, 0xFF000000u, 0xFFB8B8B8u, 0xFFFFFFFFu};
    std::vector<std::uint32_t> out = ScaleAll(s, {0xFF000000u, 0xFFFFFFFFu}, 2, 1, 90);
    ASSERT_EQ(out.size(), 8u);
    EXPECT_EQ(std::vector<std::uint32_t>(out.begin(), out.begin() + 4), row);
    EXPECT_EQ(std::vector<std::uint32_t>(out.begin() + 4, out.end()), row);
  }
  // Three copies of one random cell side by side, one row of cells below: at every fractional
  // scale of the display table, each copy comes out the same.
  const std::vector<std::uint32_t> cell = Noise(kCell * kCell, 2);
  const int w = 3 * kCell, h = 2 * kCell;
  std::vector<std::uint32_t> pic(static_cast<std::size_t>(w * h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) pic[y * w + x] = cell[(y % kCell) * kCell + x % kCell];
  }
  for (int num : {64, 66, 87, 90, 133, 180}) {
    Scaler s;
    std::vector<std::uint32_t> out = ScaleAll(s, pic, w, h, num);
    const int ow = s.OutWidth();
    // The inner cell (1, 0) against the inner cell of the lower row, and the outer ones.
    for (int cy = 0; cy < 2; ++cy) {
      for (int cx = 0; cx < 3; ++cx) {
        for (int y = 1; y < num - 1; ++y) {
          for (int x = 1; x < num - 1; ++x) {
            ASSERT_EQ(out[static_cast<std::size_t>((cy * num + y) * ow + cx * num + x)],
                      out[static_cast<std::size_t>((num + y) * ow + num + x)])
                << "scale " << num << " cell " << cx << "," << cy << " at " << x << "," << y;
          }
        }
      }
    }
  }
}

// Sharp bilinear written out pixel by pixel: the picture repeated k times (k the whole factor),
// then sampled linearly at each output pixel's centre; weights in 256ths, rounded.
std::vector<std::uint32_t> Reference(const std::vector<std::uint32_t>& pic, int w, int h, int num) {
  const int k = num / kCell, ow = w * num / kCell, oh = h * num / kCell;
  struct Tap {
    int a, b, weight;
  };
  auto taps = [&](int x, int n) {
    // Position in the repeated picture, in units of 1 / (2 * num) pixel.
    long long u = (2LL * x + 1) * kCell * k - num;
    long long i = u >= 0 ? u / (2 * num) : -((-u + 2 * num - 1) / (2 * num));
    long long rest = u - i * 2 * num;  // 0 .. 2 * num - 1
    int weight = static_cast<int>((rest * 512 + 2 * num) / (4 * num));
    auto src = [&](long long p) {
      return static_cast<int>(std::clamp(p, 0LL, 1LL * n * k - 1) / k);
    };
    Tap t{src(i), src(i + 1), weight};
    if (t.a == t.b) t.weight = 0;
    if (t.weight == 256) t = {t.b, t.b, 0};
    return t;
  };
  auto mix = [](std::uint32_t p, std::uint32_t q, int weight) {
    std::uint32_t r = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      int c = ((p >> shift & 255) * (256 - weight) + (q >> shift & 255) * weight + 128) >> 8;
      r |= static_cast<std::uint32_t>(c) << shift;
    }
    return r;
  };
  std::vector<std::uint32_t> out(static_cast<std::size_t>(ow) * oh);
  for (int y = 0; y < oh; ++y) {
    Tap ty = taps(y, h);
    for (int x = 0; x < ow; ++x) {
      Tap tx = taps(x, w);
      std::uint32_t top = mix(pic[ty.a * w + tx.a], pic[ty.a * w + tx.b], tx.weight);
      std::uint32_t bottom = mix(pic[ty.b * w + tx.a], pic[ty.b * w + tx.b], tx.weight);
      out[static_cast<std::size_t>(y) * ow + x] = mix(top, bottom, ty.weight);
    }
  }
  return out;
}

TEST(SharpScaler, MatchesThePixelByPixelRule) {
  const int w = 37, h = 23;  // odd sizes: every width of a row's last few pixels
  std::vector<std::uint32_t> pic = Noise(w * h, 4);
  for (int num : {40, 41, 64, 66, 79, 80, 87, 90, 119, 133, 180, 200}) {
    Scaler s;
    ASSERT_EQ(ScaleAll(s, pic, w, h, num), Reference(pic, w, h, num)) << "scale " << num;
  }
}

TEST(SharpScaler, RedrawsOnlyTheRowsOfChangedSourceRows) {
  const int w = 40, h = 30, num = 87;
  std::vector<std::uint32_t> pic = Noise(w * h, 3);
  Scaler kept;
  std::vector<std::uint32_t> out = ScaleAll(kept, pic, w, h, num);
  const int ow = kept.OutWidth(), oh = kept.OutHeight();
  Fit fit;
  fit.cell = kCell;
  fit.num = num;
  fit.box = {0, 0, ow, oh};
  // Nothing changed: nothing written.
  std::vector<std::uint32_t> scratch(out.size(), 0x12345678u);
  EXPECT_TRUE(kept.Scale(pic.data(), w, scratch.data(), ow).empty());
  EXPECT_EQ(scratch, std::vector<std::uint32_t>(out.size(), 0x12345678u));

  for (int row : {0, 13, h - 1}) {
    pic[row * w + 5] ^= 0x00FFFFFFu;
    auto spans = kept.Scale(pic.data(), w, out.data(), ow);
    Scaler fresh;
    ASSERT_EQ(out, ScaleAll(fresh, pic, w, h, num)) << "row " << row;
    // The rewritten rows are those showing the changed row, no others.
    ASSERT_EQ(spans.size(), 1u);
    for (int y = 0; y < oh; ++y) {
      int px, py;
      UnmapPoint(fit, 0, y, px, py);
      bool near = py >= row - 1 && py <= row + 1;
      bool written = y >= spans[0].first && y < spans[0].second;
      if (py == row) {
        EXPECT_TRUE(written) << "row " << row << " out " << y;
      }
      if (!near) {
        EXPECT_FALSE(written) << "row " << row << " out " << y;
      }
    }
  }
  // After an invalidation every row is written again.
  kept.Invalidate();
  auto spans = kept.Scale(pic.data(), w, out.data(), ow);
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0], std::make_pair(0, oh));
}

}  // namespace

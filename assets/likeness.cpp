/*
 * Turns a character into a picture and a vector of floats, so that comparing two glyphs is one dot
 * product. Render draws the cell through Draw, blurs it twice, takes the difference and normalises
 * it; Likeness relies on that normalising and must be given glyphs from Render. InFace uses the
 * same drawing, compared byte for byte with that of a missing glyph.
 */
#include "likeness.h"

#include <cmath>

#include "platform/bitmap.h"
#include "platform/fonts.h"

namespace likeness {

namespace {

// Blur widths in pixels. The coarse picture is subtracted from the fine one, which keeps detail
// the size of strokes and takes out the broad spread of ink.
constexpr float kFine = 1.0f, kCoarse = 3.0f;

// A Gaussian blur of the picture, its edges taken as black.
std::vector<float> Blur(const std::vector<float>& in, float sigma) {
  // Three sigmas to each side: 7 weights for the fine blur, 19 for the coarse.
  const int radius = static_cast<int>(std::ceil(3 * sigma));
  std::vector<float> kernel(2 * radius + 1);
  float sum = 0;
  for (int k = -radius; k <= radius; ++k) {
    kernel[k + radius] = std::exp(-0.5f * k * k / (sigma * sigma));
    sum += kernel[k + radius];
  }
  // Weights that sum to 1 keep both blurs on one scale, without which their difference would mean
  // little.
  for (float& w : kernel) w /= sum;
  // A Gaussian splits into a pass along the rows and one down the columns: 19 + 19 products a
  // pixel for the coarse blur instead of 19 x 19.
  std::vector<float> across(in.size(), 0.0f), out(in.size(), 0.0f);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      float s = 0;
      for (int k = -radius; k <= radius; ++k) {
        const int xx = x + k;
        if (xx >= 0 && xx < kSide) s += kernel[k + radius] * in[y * kSide + xx];
      }
      across[y * kSide + x] = s;
    }
  }
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      float s = 0;
      for (int k = -radius; k <= radius; ++k) {
        const int yy = y + k;
        if (yy >= 0 && yy < kSide) s += kernel[k + radius] * across[yy * kSide + x];
      }
      out[y * kSide + x] = s;
    }
  }
  return out;
}

// With white text on black, the low byte of a pixel serves as its ink, 0 for none.
std::vector<std::uint8_t> Draw(platform::FontEngine& fonts, const std::string& utf8) {
  platform::TBitmap cell;
  cell.SetWidth(kSide);
  cell.SetHeight(kSide);
  cell.Canvas().Brush.Color = platform::clBlack;
  cell.Canvas().FillRect({0, 0, kSide, kSide});
  fonts.Draw(cell, kTextX, kTextY, false, kPixels, platform::clWhite, utf8);
  std::vector<std::uint8_t> coverage(kSide * kSide);
  const std::uint32_t* p = cell.Pixels();
  for (int i = 0; i < kSide * kSide; ++i) coverage[i] = static_cast<std::uint8_t>(p[i] & 0xFF);
  return coverage;
}

}  // namespace

bool InFace(platform::FontEngine& fonts, const std::string& utf8) {
  // A character the face lacks draws as its missing glyph, which no character has: a code
  // point of the last private plane stands for one.
  static thread_local std::vector<std::uint8_t> missing;
  // Drawn once per thread with the first engine given, so a thread must keep to one face.
  if (missing.empty()) missing = Draw(fonts, "\xF4\x8F\xBF\xBD");
  return Draw(fonts, utf8) != missing;
}

Glyph Render(platform::FontEngine& fonts, const std::string& utf8) {
  Glyph g;
  g.coverage = Draw(fonts, utf8);
  const std::vector<float> ink(g.coverage.begin(), g.coverage.end());
  std::vector<float> f = Blur(ink, kFine);
  const std::vector<float> envelope = Blur(ink, kCoarse);
  for (std::size_t i = 0; i < f.size(); ++i) f[i] -= envelope[i];
  double mean = 0;
  for (float v : f) mean += v;
  mean /= static_cast<double>(f.size());
  double norm = 0;
  for (float& v : f) {
    v = static_cast<float>(v - mean);
    norm += static_cast<double>(v) * v;
  }
  // A blank cell leaves nothing to scale: the coverage is returned with an empty field, which also
  // avoids dividing by zero.
  if (norm <= 0) return g;
  const float scale = static_cast<float>(1.0 / std::sqrt(norm));
  for (float& v : f) v *= scale;
  g.field = std::move(f);
  return g;
}

// Both fields have mean 0 and length 1, so the plain sum of products is already the correlation; a
// glyph against itself gives 1, up to rounding.
float Likeness(const Glyph& a, const Glyph& b) {
  if (a.field.empty() || b.field.empty()) return 0.0f;
  float s = 0;
  for (std::size_t i = 0; i < a.field.size(); ++i) s += a.field[i] * b.field[i];
  return s;
}

}  // namespace likeness

// How alike two glyphs look, on the pixels the game draws them with: each glyph drawn white on
// black in its cell of the play grid (16 points, the proportional face, text at the cell's
// (5, 5)), blurred with a Gaussian of one pixel, and compared by correlation. The blur lets a
// stroke one pixel off still count as close; correlation leaves out how much ink a glyph has.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class FontEngine;
}

namespace likeness {

// The square of the cell looked at: the glyph (21 pixels) with room for the blur around it.
constexpr int kSide = 32;
constexpr int kTextX = 5, kTextY = 5;
constexpr int kPixels = 21;  // 16 points at 96 dpi

struct Glyph {
  std::vector<std::uint8_t> coverage;  // kSide x kSide, as drawn
  std::vector<float> field;  // blurred, less its mean, scaled to length 1; empty for no ink
};

// false when the face has no glyph of its own for the character.
bool InFace(platform::FontEngine& fonts, const std::string& utf8);
Glyph Render(platform::FontEngine& fonts, const std::string& utf8);
// Correlation of the blurred pictures, -1 to 1 (1: alike after the blur); 0 with an empty one.
float Likeness(const Glyph& a, const Glyph& b);
// Drawn pixel for pixel the same: never a pair, whatever the characters.
inline bool DrawnAlike(const Glyph& a, const Glyph& b) {
  return a.coverage == b.coverage;
}

}  // namespace likeness

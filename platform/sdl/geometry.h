// Where the picture lands on the window when full screen scales it, the way back for the
// pointer, and the scaler. Kept apart from the window so it is testable without a display.
// Pitches are in pixels.
#pragma once

#include <cstdint>

namespace platform {
namespace sdl {

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Box& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

inline int FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return static_cast<int>(q);
}

// The largest box of the picture's shape that fits the area, centred (bars left and right, or
// above and below).
inline Box FitBox(int areaW, int areaH, int picW, int picH) {
  Box b;
  if (areaW <= 0 || areaH <= 0 || picW <= 0 || picH <= 0) return b;
  if (static_cast<std::int64_t>(areaW) * picH <= static_cast<std::int64_t>(areaH) * picW) {
    b.w = areaW;
    b.h = FloorDiv(static_cast<std::int64_t>(areaW) * picH, picW);
  } else {
    b.h = areaH;
    b.w = FloorDiv(static_cast<std::int64_t>(areaH) * picW, picH);
  }
  b.x = (areaW - b.w) / 2;
  b.y = (areaH - b.h) / 2;
  return b;
}

// A box given in a space of spaceW by spaceH, drawn scaled into `onto`.
inline Box MapBox(const Box& onto, int spaceW, int spaceH, const Box& b) {
  Box r;
  if (spaceW <= 0 || spaceH <= 0) return r;
  r.x = onto.x + FloorDiv(static_cast<std::int64_t>(b.x) * onto.w, spaceW);
  r.y = onto.y + FloorDiv(static_cast<std::int64_t>(b.y) * onto.h, spaceH);
  r.w = onto.x + FloorDiv(static_cast<std::int64_t>(b.x + b.w) * onto.w, spaceW) - r.x;
  r.h = onto.y + FloorDiv(static_cast<std::int64_t>(b.y + b.h) * onto.h, spaceH) - r.y;
  return r;
}

// The pixel of a picW by picH picture, drawn scaled into `dest`, under window point (wx, wy).
// Points on the bars give coordinates outside the picture.
inline void UnmapPoint(const Box& dest, int picW, int picH, int wx, int wy, int& px, int& py) {
  if (dest.w <= 0 || dest.h <= 0) {
    px = py = -1;
    return;
  }
  px = FloorDiv(static_cast<std::int64_t>(wx - dest.x) * picW, dest.w);
  py = FloorDiv(static_cast<std::int64_t>(wy - dest.y) * picH, dest.h);
}

// Nearest-neighbour copy of a 32-bit picture into `dest` of a 32-bit target, clipped to the
// target. A target pixel shows the picture pixel that UnmapPoint gives for it.
void ScaleNearest(const std::uint32_t* src, int srcPitch, int srcW, int srcH, std::uint32_t* dst,
                  int dstPitch, int dstW, int dstH, const Box& dest);

}  // namespace sdl
}  // namespace platform

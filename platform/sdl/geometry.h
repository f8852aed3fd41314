// The nearest-neighbour copy used where the even scaler does not apply (a box partly off the
// window). Kept apart from the window so it is testable without a display. Pitches in pixels.
#pragma once

#include <cstdint>

#include "platform/scaler.h"

namespace platform {
namespace sdl {

inline int FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return static_cast<int>(q);
}

// Nearest-neighbour copy of a 32-bit picture into `dest` of a 32-bit target, clipped to the
// target: target pixel (x, y) shows the picture pixel whose share of the box holds it.
void ScaleNearest(const std::uint32_t* src, int srcPitch, int srcW, int srcH, std::uint32_t* dst,
                  int dstPitch, int dstW, int dstH, const scaling::Box& dest);

}  // namespace sdl
}  // namespace platform

/*
 * Draws an image into a box of the target by nearest-neighbour sampling, clipped to the target's
 * edges. It first tabulates the source column for each visible x, then fills the rows from top to
 * bottom through that table. Both pitches count pixels, not bytes.
 */
#include "platform/sdl/geometry.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform {
namespace sdl {

void ScaleNearest(const std::uint32_t* src, int srcPitch, int srcW, int srcH, std::uint32_t* dst,
                  int dstPitch, int dstW, int dstH, const scaling::Box& dest) {
  if (srcW <= 0 || srcH <= 0 || dest.w <= 0 || dest.h <= 0) return;
  int x0 = std::max(dest.x, 0), x1 = std::min(dest.x + dest.w, dstW);
  int y0 = std::max(dest.y, 0), y1 = std::min(dest.y + dest.h, dstH);
  if (x0 >= x1 || y0 >= y1) return;
  static thread_local std::vector<int> columns;
  columns.resize(static_cast<std::size_t>(x1 - x0));
  for (int x = x0; x < x1; ++x) {
    // Measured from dest.x, not from the clipped x0, so a box partly off the left edge keeps its
    // alignment: with srcW 4, dest.w 8 and dest.x -2, x 0 takes column 1.
    columns[static_cast<std::size_t>(x - x0)] =
        FloorDiv(static_cast<std::int64_t>(x - dest.x) * srcW, dest.w);
  }
  const std::size_t rowBytes = static_cast<std::size_t>(x1 - x0) * sizeof(std::uint32_t);
  int lastRow = -1;
  const std::uint32_t* lastOut = nullptr;
  for (int y = y0; y < y1; ++y) {
    int sy = FloorDiv(static_cast<std::int64_t>(y - dest.y) * srcH, dest.h);
    std::uint32_t* out = dst + static_cast<std::ptrdiff_t>(y) * dstPitch + x0;
    if (sy == lastRow) {
      // Enlarging repeats rows: copy the one just made.
      std::memcpy(out, lastOut, rowBytes);
    } else {
      const std::uint32_t* in = src + static_cast<std::ptrdiff_t>(sy) * srcPitch;
      const int* col = columns.data();
      for (int i = 0, n = x1 - x0; i < n; ++i) out[i] = in[col[i]];
      lastRow = sy;
    }
    lastOut = out;
  }
}

}  // namespace sdl
}  // namespace platform

// The title's scrolling background: where the tiles stand and how they drift. It turns a
// quarter every phase, so the tiles trace a square and come back.
#pragma once

#include <cstdint>

struct BackgroundScroll {
  std::int32_t x = 0, y = 0;    // offset of the top-left tile
  std::int32_t dx = 0, dy = 0;  // pixels per frame
  std::int32_t phase = 0;       // 1 to 8
  std::uint32_t phaseTick = 0;  // when the phase began

  static constexpr std::uint32_t kPhaseMs = 2500;
  static constexpr int kTileWidth = 128;
  static constexpr int kTileHeight = 96;

  // Still at the tiles' middle, about to drift down.
  void Start(std::uint32_t now) {
    x = -kTileWidth;
    y = -kTileHeight;
    dx = 0;
    dy = 4;
    phaseTick = now;
    phase = 1;
  }

  // One frame: the turn when a phase is over, then the step, kept within one tile of offset.
  void Advance(std::uint32_t now) {
    if (now - phaseTick >= kPhaseMs) {
      switch (phase) {
        case 1:
          dx = 4;
          break;
        case 2:
          dy = 0;
          break;
        case 3:
          dy = -4;
          break;
        case 4:
          dx = 0;
          break;
        case 5:
          dx = -4;
          break;
        case 6:
          dy = 0;
          break;
        case 7:
          dy = 4;
          break;
        case 8:
          dx = 0;
          break;
        default:
          break;
      }
      phase = phase == 8 ? 1 : phase + 1;
      phaseTick = now;
    }
    x += dx;
    y += dy;
    if (x <= -2 * kTileWidth || x >= 0) x = -kTileWidth;
    if (y <= -2 * kTileHeight || y >= 0) y = -kTileHeight;
  }
};

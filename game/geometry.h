// The game's fixed measures: the picture, the grid of cells on it, the stages and the frame.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace geometry {

constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;

// Cells are numbered down each column, then across: cell = column * kRows + row.
constexpr int kColumns = 16;
constexpr int kRows = 11;
constexpr int kCells = kColumns * kRows;
constexpr int kCellPitch = 40;  // pixels from one cell to the next, both ways
constexpr int kGridOrigin = 5;  // where the first cell's glyph stands, both ways

constexpr int kStages = 25;
constexpr std::uint32_t kFrameMs = 33;

// Where a cell's glyph is drawn. The text origin also lies inside the glyph's box (the bounds
// are inclusive), so a pointer standing there points at the cell.
constexpr platform::TPoint CellOrigin(int cell) {
  return {kGridOrigin + kCellPitch * (cell / kRows), kGridOrigin + kCellPitch * (cell % kRows)};
}

// The cell whose pitch square, from its origin, holds the point; -1 off the grid.
constexpr int CellAt(platform::TPoint p) {
  const int dx = p.x - kGridOrigin, dy = p.y - kGridOrigin;
  if (dx < 0 || dy < 0) return -1;
  const int column = dx / kCellPitch, row = dy / kCellPitch;
  if (column >= kColumns || row >= kRows) return -1;
  return column * kRows + row;
}

}  // namespace geometry

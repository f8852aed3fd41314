// Enlarging the picture evenly. The scale is a multiple of 1/cell, where cell is the pixel size
// of one of the picture's grid cells (given by the caller), so one cell becomes a whole number
// of device pixels and every cell lands on the same pixel phase: any copy of a
// glyph then comes out like every other. Works on raw 32-bit pixels (stride in pixels).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace platform {
namespace scaling {

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Box& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

// The scale num / cell and the box the picture takes, centred in the area.
struct Fit {
  int cell = 1;
  int num = 1;
  Box box;
};

// The largest even scale at which the picture fits the area, never below 1: an area smaller
// than the picture shows it unscaled, centred and cut.
Fit EvenFit(int areaW, int areaH, int picW, int picH, int cell);

// A picture box drawn at the fit's scale, in area coordinates.
Box MapBox(const Fit& fit, const Box& b);

// The picture pixel whose area holds the centre of area pixel (wx, wy): the pixel shown there.
// Points off the picture give coordinates outside it.
void UnmapPoint(const Fit& fit, int wx, int wy, int& px, int& py);

// The desktop's whole scale factor: GDK_SCALE when it holds a whole number of at least 1, else
// the X resource Xft.dpi over 96 rounded down, else 1. xResources is the RESOURCE_MANAGER text.
int DesktopScale(const char* gdkScale, const char* xResources);

// Sharp bilinear: the whole factor below the scale by pixel repetition, the rest by linear
// filtering; at a whole factor plain repetition. Keeps its tables and the last picture between
// frames, and redraws only the output rows whose source rows changed.
class Scaler {
 public:
  // Sets the tables up for a picW x picH picture at num / cell (kept while these stay).
  void Prepare(int picW, int picH, int num, int cell);
  int OutWidth() const { return outW_; }
  int OutHeight() const { return outH_; }
  // The next Scale writes every row.
  void Invalidate() { whole_ = true; }

  // Writes the output rows that differ from the last call's into dst (the box's top-left,
  // OutWidth x OutHeight of room). Returns the rewritten rows as [first, end) spans.
  const std::vector<std::pair<int, int>>& Scale(const std::uint32_t* src, int srcStride,
                                                std::uint32_t* dst, int dstStride);

 private:
  struct Tap {
    std::uint16_t at;      // first source pixel
    std::uint16_t weight;  // of the next one, in 256ths; 0 copies `at`
  };
  static void Axis(int in, int out, int num, int cell, std::vector<Tap>& taps);
  void Row(const std::uint32_t* in, std::uint32_t* out) const;

  int picW_ = 0, picH_ = 0, num_ = 0, cell_ = 0, outW_ = 0, outH_ = 0;
  std::vector<Tap> cols_, rows_;
  // The columns' taps laid out for four pixels at a time: both source pixels (the second is
  // the first where nothing mixes), and each weight four times, once per byte of a pixel.
  std::vector<std::int32_t> colA_, colB_;
  std::vector<std::uint16_t> colW_;
  // The picture of the last call, each row followed by kPad spare pixels, so eight source
  // pixels can be loaded from anywhere in a row.
  static constexpr int kPad = 8;
  std::vector<std::uint32_t> last_;
  // Eight output pixels at a time from one load of eight neighbouring source pixels, where
  // the scale is large enough for eight outputs to need no more: the first source pixel of
  // each group, and where in the loaded eight each output finds its two pixels.
  bool shuffled_ = false;
  std::vector<std::int32_t> groupAt_, groupA_, groupB_;
  // Two source rows scaled across, row r in slot r % 2: an output row mixes at most two
  // neighbours, and two rows stay in the nearest cache where a whole picture would not.
  std::vector<std::uint32_t> wide_;
  int slotRow_[2] = {-1, -1};
  std::vector<unsigned char> dirty_;  // per source row, this call
  std::vector<std::pair<int, int>> spans_;
  bool whole_ = true;
};

}  // namespace scaling
}  // namespace platform

/*
 * Enlarges 32-bit pictures by the factor num / cell and maps points and boxes between the picture
 * and the area it is shown in. Prepare turns the sizes into a source position and weight for each
 * output column and row, and has to come before Scale. Scale widens the source rows it needs with
 * Row, mixes two of them with MixRows where a row has a weight, and returns the output rows it
 * wrote. It compares the source with a kept copy and skips unchanged rows, so the destination must
 * still hold the previous output.
 */
#include "platform/scaler.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(MIKIWAME_SCALER_SIMD)
#include "platform/native/scaler_simd.h"
#endif

namespace platform {
namespace scaling {

namespace {

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  // Division in C++ cuts towards zero: -3 / 2 gives -1, while the floor is -2.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// (a * (256 - w) + b * w + 128) / 256 in each byte; two bytes per multiply.
inline std::uint32_t Mix(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
  std::uint32_t v = 256 - w;
  // Each byte has a 16-bit lane and peaks at 255 * 256 + 128 = 65408, so nothing carries into its
  // neighbour. The other pair is shifted down first, so its results already sit in the high bytes.
  std::uint32_t rb = (((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w + 0x800080u) >> 8) & 0xFF00FFu;
  std::uint32_t ag =
      (((a >> 8) & 0xFF00FFu) * v + ((b >> 8) & 0xFF00FFu) * w + 0x800080u) & 0xFF00FF00u;
  return rb | ag;
}

// The same mix along two whole rows.
void MixRows(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out, int n,
             std::uint32_t w) {
  int i = 0;
#if defined(MIKIWAME_SCALER_SIMD)
  i = simd::MixRows(a, b, out, n, w);
#endif
  for (; i < n; ++i) out[i] = Mix(a[i], b[i], w);
}

}  // namespace

// Picks the largest num that fits both ways, but no scale below 1. A 320x240 picture in 1000x700
// with cell 4 allows 12 across and 11 down, so 2.75: a box of 880x660 at 60, 20. In a smaller area
// x and y go negative.
Fit EvenFit(int areaW, int areaH, int picW, int picH, int cell) {
  Fit f;
  cell = std::max(cell, 1);
  f.cell = f.num = cell;
  if (picW <= 0 || picH <= 0) return f;
  std::int64_t across = static_cast<std::int64_t>(std::max(areaW, 0)) * cell / picW;
  std::int64_t down = static_cast<std::int64_t>(std::max(areaH, 0)) * cell / picH;
  f.num = static_cast<int>(std::max<std::int64_t>(std::min(across, down), cell));
  f.box.w = static_cast<int>(static_cast<std::int64_t>(picW) * f.num / cell);
  f.box.h = static_cast<int>(static_cast<std::int64_t>(picH) * f.num / cell);
  f.box.x = (areaW - f.box.w) / 2;
  f.box.y = (areaH - f.box.h) / 2;
  return f;
}

int DesktopScale(const char* gdkScale, const char* xResources) {
  if (gdkScale && *gdkScale) {
    char* end = nullptr;
    long v = std::strtol(gdkScale, &end, 10);
    if (*end == '\0' && v >= 1 && v <= 16) return static_cast<int>(v);
  }
  // Lines "name:\tvalue"; the last Xft.dpi wins, as in the resource database.
  double dpi = 0;
  for (const char* line = xResources; line && *line;) {
    const char* next = std::strchr(line, '\n');
    static const char kName[] = "Xft.dpi:";
    if (std::strncmp(line, kName, sizeof kName - 1) == 0) {
      char* end = nullptr;
      double v = std::strtod(line + sizeof kName - 1, &end);
      if (end != line + sizeof kName - 1 && v > 0) dpi = v;
    }
    line = next ? next + 1 : nullptr;
  }
  // Capped before the cast, as a huge double does not fit an int. Whole steps only: 144 dpi gives
  // 1, 192 gives 2, and no value gives 1.
  return std::clamp(static_cast<int>(std::min(dpi, 96.0 * 16) / 96), 1, 16);
}

Box MapBox(const Fit& fit, const Box& b) {
  // The first area pixel whose centre lies at or past picture coordinate v: the edges
  // UnmapPoint draws, so a mapped box holds exactly the pixels that map back into it.
  const int cell = fit.cell;
  auto at = [&](int v) {
    // The added cell - 1 makes the floor a ceiling. At 11 / 4, v = 1 gives 25 / 8 = 3: area pixels
    // 0 to 2 show picture column 0.
    return static_cast<int>(FloorDiv(2 * std::int64_t{v} * fit.num + cell - 1, 2 * cell));
  };
  Box r;
  r.x = fit.box.x + at(b.x);
  r.y = fit.box.y + at(b.y);
  // The far edge is mapped, not the width, so neighbouring boxes meet without gap or overlap.
  r.w = fit.box.x + at(b.x + b.w) - r.x;
  r.h = fit.box.y + at(b.y + b.h) - r.y;
  return r;
}

void UnmapPoint(const Fit& fit, int wx, int wy, int& px, int& py) {
  const int cell = fit.cell;
  auto back = [&](int v) {
    // The floor keeps points left of or above the box negative; nothing is clamped to the picture.
    return static_cast<int>(FloorDiv((2 * std::int64_t{v} + 1) * cell, 2 * std::int64_t{fit.num}));
  };
  if (fit.num <= 0) {
    px = py = -1;
    return;
  }
  px = back(wx - fit.box.x);
  py = back(wy - fit.box.y);
}

// Output pixel x shows the point (x + 1/2) / scale of the picture. Repetition by the whole
// factor k first gives a picture of in * k pixels; the linear step samples that at its own
// pixel centres, so only pixels next to a source pixel's edge mix two source pixels.
void Scaler::Axis(int in, int out, int num, int cell, std::vector<Tap>& taps) {
  taps.resize(static_cast<std::size_t>(out));
  const std::int64_t k = num / cell, wide = std::int64_t{in} * k, den = 2 * std::int64_t{num};
  for (int x = 0; x < out; ++x) {
    // At num 11 and cell 4, k is 2 and den 22. x = 2 gives u = 5 * 8 - 11 = 29, i = 1 and w = 1803
    // / 22 = 81: source pixels 0 and 1, the second at 81 / 256.
    std::int64_t u = (2 * std::int64_t{x} + 1) * cell * k - num;  // in 1 / den pixels
    std::int64_t i = FloorDiv(u, den);
    std::int64_t w = ((u - i * den) * 256 + num) / den;
    std::int64_t a = std::clamp<std::int64_t>(i, 0, wide - 1) / k;
    std::int64_t b = std::clamp<std::int64_t>(i + 1, 0, wide - 1) / k;
    // A nonzero weight therefore means that source pixel a + 1 exists; Row and Scale read it
    // without a check.
    if (a == b) w = 0;
    if (w == 256) {
      a = b;
      w = 0;
    }
    taps[static_cast<std::size_t>(x)] = {static_cast<std::uint16_t>(a),
                                         static_cast<std::uint16_t>(w)};
  }
}

void Scaler::Prepare(int picW, int picH, int num, int cell) {
  // The same sizes leave the kept picture alone, so Scale can go on skipping unchanged rows.
  if (picW == picW_ && picH == picH_ && num == num_ && cell == cell_) return;
  picW_ = std::clamp(picW, 0, 65535);
  picH_ = std::clamp(picH, 0, 65535);
  cell_ = std::max(cell, 1);
  num_ = std::max(num, cell_);
  outW_ = static_cast<int>(std::int64_t{picW_} * num_ / cell_);
  outH_ = static_cast<int>(std::int64_t{picH_} * num_ / cell_);
  Axis(picW_, outW_, num_, cell_, cols_);
  Axis(picH_, outH_, num_, cell_, rows_);
  colA_.resize(cols_.size());
  colB_.resize(cols_.size());
  colW_.resize(cols_.size() * 4);
  for (std::size_t x = 0; x < cols_.size(); ++x) {
    colA_[x] = cols_[x].at;
    colB_[x] = cols_[x].at + (cols_[x].weight ? 1 : 0);
    for (int c = 0; c < 4; ++c) colW_[4 * x + static_cast<std::size_t>(c)] = cols_[x].weight;
  }
  last_.assign(static_cast<std::size_t>(picW_ + kPad) * picH_, 0);
  shuffled_ = false;
#if defined(MIKIWAME_SCALER_SIMD)
  if (simd::HasAvx2()) {
    const int groups = outW_ / 8;
    groupAt_.assign(static_cast<std::size_t>(groups), 0);
    groupA_.assign(static_cast<std::size_t>(groups) * 8, 0);
    groupB_.assign(static_cast<std::size_t>(groups) * 8, 0);
    shuffled_ = true;
    for (int g = 0; g < groups && shuffled_; ++g) {
      // Taps never step back, so the group's first source pixel is its lowest. One load holds at
      // to at + 7: with at = 40, a pick of 48 becomes 8 and does not fit.
      const std::int32_t at = colA_[static_cast<std::size_t>(8 * g)];
      groupAt_[static_cast<std::size_t>(g)] = at;
      for (int i = 0; i < 8; ++i) {
        const std::size_t x = static_cast<std::size_t>(8 * g + i);
        groupA_[x] = colA_[x] - at;
        groupB_[x] = colB_[x] - at;
        if (groupB_[x] > 7) shuffled_ = false;  // too small a scale: the plain way
      }
    }
  }
#endif
  wide_.assign(static_cast<std::size_t>(outW_) * 2, 0);
  dirty_.assign(static_cast<std::size_t>(picH_), 0);
  // The kept picture is blank now, so the next Scale takes the rows as changed without comparing.
  whole_ = true;
}

// Every column mixes, a copy with weight 0: no branch for the irregular pattern of copies.
void Scaler::Row(const std::uint32_t* in, std::uint32_t* out) const {
  const std::int32_t* a = colA_.data();
  const std::int32_t* b = colB_.data();
  const std::uint16_t* w = colW_.data();
  int x = 0;
#if defined(MIKIWAME_SCALER_SIMD)
  // Each stage starts where the one before stopped: with 30 columns the shuffled one does 24,
  // simd::Row 4 and the plain loop 2.
  if (shuffled_) {
    x = simd::RowShuffled(in, out, outW_, groupAt_.data(), groupA_.data(), groupB_.data(), w);
  }
  x = simd::Row(in, out, x, outW_, a, b, w);
#endif
  for (; x < outW_; ++x) out[x] = Mix(in[a[x]], in[b[x]], w[4 * x]);
}

// Strides count pixels. The spans are half-open ranges of output rows, in a list that the next
// call overwrites.
const std::vector<std::pair<int, int>>& Scaler::Scale(const std::uint32_t* src, int srcStride,
                                                      std::uint32_t* dst, int dstStride) {
  spans_.clear();
  if (outW_ <= 0 || outH_ <= 0) return spans_;
  const std::size_t rowBytes = static_cast<std::size_t>(picW_) * sizeof(std::uint32_t);
  const std::size_t outBytes = static_cast<std::size_t>(outW_) * sizeof(std::uint32_t);
  int ready = 0;  // source rows compared with the kept picture
  slotRow_[0] = slotRow_[1] = -1;
  auto wide = [&](int r) {
    // Slots go by parity, so rows a and a + 1 never share one and wide(b) leaves wa intact. A
    // widened row serves the following output rows too.
    std::uint32_t* slot = &wide_[static_cast<std::size_t>(r & 1) * outW_];
    if (slotRow_[r & 1] != r) {
      Row(&last_[static_cast<std::size_t>(r) * (picW_ + kPad)], slot);
      slotRow_[r & 1] = r;
    }
    return slot;
  };
  for (int y = 0; y < outH_; ++y) {
    const Tap& t = rows_[static_cast<std::size_t>(y)];
    const int a = t.at, b = t.weight ? a + 1 : a;
    // Source rows are compared when the output first needs them, once per call, and copied to
    // last_ before Row reads them there.
    for (; ready <= b; ++ready) {
      const std::uint32_t* in = src + static_cast<std::ptrdiff_t>(ready) * srcStride;
      std::uint32_t* kept = &last_[static_cast<std::size_t>(ready) * (picW_ + kPad)];
      bool changed = whole_ || std::memcmp(in, kept, rowBytes) != 0;
      dirty_[static_cast<std::size_t>(ready)] = changed;
      if (changed) std::memcpy(kept, in, rowBytes);
    }
    if (!dirty_[static_cast<std::size_t>(a)] && !dirty_[static_cast<std::size_t>(b)]) continue;
    std::uint32_t* out = dst + static_cast<std::ptrdiff_t>(y) * dstStride;
    if (t.weight == 0) {
      std::memcpy(out, wide(a), outBytes);
    } else {
      const std::uint32_t* wa = wide(a);
      MixRows(wa, wide(b), out, outW_, t.weight);
    }
    // Adjacent rows join: 3 and then 4 become the span 3 to 5.
    if (!spans_.empty() && spans_.back().second == y) {
      spans_.back().second = y + 1;
    } else {
      spans_.emplace_back(y, y + 1);
    }
  }
  whole_ = false;
  return spans_;
}

}  // namespace scaling
}  // namespace platform

/*
 * Turns BMP bytes into opaque pixels and pixels back into 24-bit BMP bytes. Decoding and checking
 * share one parser, which validates the headers against the file's full length before it touches
 * pixel data; a check stops there with only the size filled in. The pixel loop then relies on
 * those checks and does no bounds tests of its own, so a new format needs its limits tested before
 * the loop.
 */
#include "platform/bmp.h"

#include <limits>

namespace platform {

namespace {

// Reads from the last byte down, so the first byte ends up lowest: 1A 04 gives 0x041A. The caller
// must know that `at + bytes` lies inside b.
std::uint32_t Le(const std::string& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(b[at + i]);
  return v;
}

void PutLe(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}

// A channel held under `mask`, widened to eight bits.
std::uint32_t Channel(std::uint32_t pixel, std::uint32_t mask) {
  // A mask of zero has no lowest set bit, and the loop below would never find one.
  if (!mask) return 0;
  int shift = 0;
  while (!(mask >> shift & 1)) ++shift;
  // The largest value the mask can hold maps to 255. With mask 0x7C00 the shift is 10 and max is
  // 31, so a stored 16 becomes 16 * 255 / 31 = 131.
  std::uint32_t max = mask >> shift;
  return ((pixel & mask) >> shift) * 255 / max;
}

}  // namespace

namespace {

// The checks, against a file of `size` bytes whose first ones are b.
bool Parse(const std::string& b, std::uint64_t size, DecodedBmp& out, std::string& error,
           bool pixels) {
  if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') {
    error = "not a BMP file";
    return false;
  }
  const std::uint32_t dataAt = Le(b, 10, 4), headerSize = Le(b, 14, 4);
  // Passing this means b holds at least 14 + 40 = 54 bytes, which covers the fixed header fields
  // read below.
  if (headerSize < 40 || 14 + static_cast<std::size_t>(headerSize) > b.size()) {
    error = "unsupported BMP header";
    return false;
  }
  const std::int32_t w = static_cast<std::int32_t>(Le(b, 18, 4));
  const std::int32_t rawH = static_cast<std::int32_t>(Le(b, 22, 4));
  const int bits = static_cast<int>(Le(b, 28, 2));
  const std::uint32_t compression = Le(b, 30, 4);
  std::uint32_t colours = Le(b, 46, 4);
  const bool topDown = rawH < 0;
  // Widened before the sign is turned, because the most negative 32-bit height has no positive
  // 32-bit counterpart.
  const std::int64_t h = topDown ? -static_cast<std::int64_t>(rawH) : rawH;
  if (w <= 0 || h <= 0 || w > 32768 || h > 32768) {
    error = "bad BMP size";
    return false;
  }
  if (compression != 0 && !(compression == 3 && (bits == 16 || bits == 32))) {
    error = "compressed BMP files are not supported";
    return false;
  }
  std::uint32_t masks[3] = {0, 0, 0};
  if (compression == 3) {
    // For a header of 40 bytes the masks follow it, and for one of 52 or more they are inside it;
    // both come to offset 54.
    std::size_t at = 14 + (headerSize >= 52 ? 40 : headerSize);
    if (at + 12 > b.size()) {
      error = "truncated BMP file";
      return false;
    }
    for (int i = 0; i < 3; ++i) masks[i] = Le(b, at + 4 * i, 4);
  } else if (bits == 16) {
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else if (bits == 32) {
    masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
  }
  std::vector<std::uint32_t> palette;
  if (bits <= 8) {
    if (bits != 1 && bits != 4 && bits != 8) {
      error = "unsupported BMP depth";
      return false;
    }
    // Zero stands for a full palette, and a larger count is cut to what the depth can index: 16
    // entries at 4 bits.
    if (colours == 0 || colours > (1u << bits)) colours = 1u << bits;
    std::size_t at = 14 + headerSize;
    for (std::uint32_t i = 0; i < colours && at + 4 <= b.size(); ++i, at += 4) {
      palette.push_back(0xFF000000u | Le(b, at, 3));
    }
    // Filled up with opaque black, so that every index a pixel can hold has an entry even when the
    // file lists fewer colours.
    palette.resize(1u << bits, 0xFF000000u);
  } else if (bits != 16 && bits != 24 && bits != 32) {
    error = "unsupported BMP depth";
    return false;
  }
  // Rows are padded to whole 4-byte units. Five pixels of 24 bits are 120 bits: (120 + 31) / 32 *
  // 4 = 16 bytes, one of them padding.
  const std::size_t stride = (static_cast<std::size_t>(w) * bits + 31) / 32 * 4;
  // Measured against the file's length, not b's, so the headers alone can be checked. The offset
  // is compared first, or the subtraction could wrap.
  if (dataAt > size || stride * static_cast<std::uint64_t>(h) > size - dataAt) {
    error = "truncated BMP file";
    return false;
  }
  // From here nothing can fail; the returns above leave `out` as it was.
  out.width = w;
  out.height = static_cast<int>(h);
  out.pixels.clear();
  if (!pixels) return true;
  out.pixels.assign(static_cast<std::size_t>(w) * h, 0);
  for (std::int64_t row = 0; row < h; ++row) {
    // Output row 0 is the top one. In a bottom-up picture of 3 rows it comes from stored row 2.
    const std::size_t src = dataAt + stride * static_cast<std::size_t>(topDown ? row : h - 1 - row);
    std::uint32_t* dst = &out.pixels[static_cast<std::size_t>(row) * w];
    if (bits == 24) {
      // The pictures' own depth, on its own path: the general one costs a frame's time.
      const auto* s = reinterpret_cast<const unsigned char*>(b.data()) + src;
      for (std::int32_t x = 0; x < w; ++x, s += 3) {
        dst[x] = 0xFF000000u | std::uint32_t{s[2]} << 16 | std::uint32_t{s[1]} << 8 | s[0];
      }
      continue;
    }
    for (std::int32_t x = 0; x < w; ++x) {
      std::uint32_t p;
      if (bits <= 8) {
        std::size_t bit = static_cast<std::size_t>(x) * bits;
        unsigned byte = static_cast<std::uint8_t>(b[src + bit / 8]);
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 shifts by 4 and takes the
        // high half of the byte, x = 1 shifts by 0 and takes the low half.
        unsigned index = byte >> (8 - bits - bit % 8) & ((1u << bits) - 1);
        p = palette[index];
      } else if (bits == 24) {
        p = 0xFF000000u | Le(b, src + static_cast<std::size_t>(x) * 3, 3);
      } else {
        std::uint32_t v = Le(b, src + static_cast<std::size_t>(x) * (bits / 8), bits / 8);
        p = 0xFF000000u | Channel(v, masks[0]) << 16 | Channel(v, masks[1]) << 8 |
            Channel(v, masks[2]);
      }
      dst[x] = p;
    }
  }
  return true;
}

}  // namespace

bool DecodeBmp(const std::string& b, DecodedBmp& out, std::string& error, bool pixels) {
  return Parse(b, b.size(), out, error, pixels);
}

bool CheckBmp(const std::string& head, std::uint64_t fileSize, DecodedBmp& out,
              std::string& error) {
  if (head.size() > fileSize) {
    error = "read error";
    return false;
  }
  return Parse(head, fileSize, out, error, false);
}

// The caller supplies width * height packed pixels; their alpha is dropped.
std::string EncodeBmp24(int width, int height, const std::uint32_t* argb) {
  const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
  const std::size_t dataSize = stride * static_cast<std::size_t>(height);
  std::string out;
  out.reserve(54 + dataSize);
  out += "BM";
  PutLe(out, static_cast<std::uint32_t>(54 + dataSize), 4);
  PutLe(out, 0, 4);
  PutLe(out, 54, 4);
  PutLe(out, 40, 4);
  PutLe(out, static_cast<std::uint32_t>(width), 4);
  PutLe(out, static_cast<std::uint32_t>(height), 4);
  PutLe(out, 1, 2);
  PutLe(out, 24, 2);
  PutLe(out, 0, 4);
  PutLe(out, static_cast<std::uint32_t>(dataSize), 4);
  PutLe(out, 3780, 4);  // 96 pixels per inch
  PutLe(out, 3780, 4);
  PutLe(out, 0, 4);
  PutLe(out, 0, 4);
  // The positive height in the header means bottom-up, so the last row is written first.
  for (int row = height - 1; row >= 0; --row) {
    const std::uint32_t* p = argb + static_cast<std::size_t>(row) * width;
    for (int x = 0; x < width; ++x) PutLe(out, p[x] & 0xFFFFFF, 3);
    out.append(stride - static_cast<std::size_t>(width) * 3, '\0');
  }
  return out;
}

}  // namespace platform

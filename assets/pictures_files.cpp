/*
 * Builds each output format whole in memory, so nothing reaches the disk until WriteFile is handed
 * the finished bytes. The little-endian writers serve the BMP headers and the stored-block
 * lengths, while PNG fields and the zlib trailer go through the big-endian one. A PNG nests two
 * checksums: Adler32 covers the filtered rows inside the zlib stream, and PngChunk then puts a CRC
 * over each chunk that wraps it. IconSource yields C++ text instead of a binary format.
 */
#include "pictures_files.h"

#include <algorithm>
#include <cstdio>

namespace pictures {
namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(v & 0xff);
  out.push_back((v >> 8) & 0xff);
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xffff);
  Put16(out, v >> 16);
}
void Put32Be(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back((v >> s) & 0xff);
}

void PngChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  Put32Be(out, static_cast<uint32_t>(data.size()));
  // The CRC covers the type and the data but not the length, so its start is taken after the
  // length is written.
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32Be(out, Crc32(out.data() + start, out.size() - start));
}

}  // namespace

std::vector<uint8_t> EncodeBmp24(int w, int h, const std::vector<uint8_t>& rgb) {
  // Rounds the row up to a multiple of 4: w = 5 gives 15 bytes of pixels, (15 + 3) & ~3 = 16,
  // hence one padding byte.
  const uint32_t stride = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
  const uint32_t image_size = stride * h;
  std::vector<uint8_t> out;
  out.reserve(54 + image_size);
  out.push_back('B');
  out.push_back('M');
  // 54 is the 14-byte file header plus the 40-byte info header; it is also the offset of the
  // pixels below.
  Put32(out, 54 + image_size);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);  // BITMAPINFOHEADER
  Put32(out, w);
  Put32(out, h);  // positive: bottom-up
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);  // BI_RGB
  Put32(out, image_size);
  Put32(out, 3780);  // 96 dpi
  Put32(out, 3780);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = h - 1; y >= 0; --y) {
    const uint8_t* row = rgb.data() + static_cast<size_t>(y) * w * 3;
    for (int x = 0; x < w; ++x) {
      // BMP stores blue first, so the channels are swapped here.
      out.push_back(row[x * 3 + 2]);
      out.push_back(row[x * 3 + 1]);
      out.push_back(row[x * 3 + 0]);
    }
    for (uint32_t p = w * 3; p < stride; ++p) out.push_back(0);
  }
  return out;
}

// Passing the result for one buffer as crc for the next gives the CRC of both joined: the
// complement on entry undoes the one made on return.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc) {
  static uint32_t table[256];
  static bool ready = false;
  if (!ready) {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    ready = true;
  }
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
  return ~crc;
}

uint32_t Adler32(const uint8_t* data, size_t size) {
  uint32_t a = 1, b = 0;
  for (size_t i = 0; i < size; ++i) {
    // Reducing at each step keeps both sums under 65521, so the shift in the result loses nothing.
    // The single byte 97 gives a = b = 98, or 0x00620062.
    a = (a + data[i]) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

std::vector<uint8_t> EncodePng(int w, int h, const std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(h) * (w * 4 + 1));
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);  // filter: none
    const uint8_t* row = rgba.data() + static_cast<size_t>(y) * w * 4;
    raw.insert(raw.end(), row, row + w * 4);
  }

  std::vector<uint8_t> z = {0x78, 0x01};
  // The pos == 0 test lets empty input still produce one final block, which a deflate stream
  // needs.
  for (size_t pos = 0; pos < raw.size() || pos == 0;) {
    // A stored block has a 16-bit length. A 256 x 256 image has 256 * 1025 = 262400 raw bytes, so
    // it takes four full blocks and one of 260.
    size_t len = std::min<size_t>(65535, raw.size() - pos);
    bool last = pos + len == raw.size();
    // Bit 0 marks the final block; the zero bits above it select the stored type and pad to the
    // byte boundary.
    z.push_back(last ? 1 : 0);
    Put16(z, static_cast<uint32_t>(len));
    Put16(z, static_cast<uint32_t>(~len & 0xffff));
    z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + len);
    pos += len;
    if (last) break;
  }
  Put32Be(z, Adler32(raw.data(), raw.size()));

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> ihdr;
  Put32Be(ihdr, w);
  Put32Be(ihdr, h);
  ihdr.push_back(8);  // bits per sample
  ihdr.push_back(6);  // RGBA
  // Deflate compression, the standard filter set and no interlacing.
  ihdr.push_back(0);
  ihdr.push_back(0);
  ihdr.push_back(0);
  PngChunk(out, "IHDR", ihdr);
  PngChunk(out, "IDAT", z);
  PngChunk(out, "IEND", {});
  return out;
}

std::string IconSource(int w, int h, const std::vector<uint8_t>& rgba) {
  std::string s;
  s += "// Written by make_pictures: the window icon, straight-alpha RGBA rows from the top.\n";
  s += "#include \"resources/embedded.h\"\n\nnamespace resources {\n\n";
  s += "const int kMainIconWidth = " + std::to_string(w) + ";\n";
  s += "const int kMainIconHeight = " + std::to_string(h) + ";\n";
  s += "const unsigned char kMainIconRgba[] = {\n";
  char buf[8];
  for (size_t i = 0; i < rgba.size(); ++i) {
    if (i % 16 == 0) s += "   ";
    std::snprintf(buf, sizeof buf, " %u,", rgba[i]);
    s += buf;
    if (i % 16 == 15 || i + 1 == rgba.size()) s += "\n";
  }
  s += "};\n\n}  // namespace resources\n";
  return s;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the expression so that it runs even after a short write; it can also
  // fail itself, when buffered data is flushed.
  ok = (std::fclose(f) == 0) && ok;
  return ok;
}

}  // namespace pictures

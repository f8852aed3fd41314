// The generated pictures and icons: files the game and the desktop can read, the seams the
// transitions rely on, and the same bytes on every run.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "asset_files.h"
#include "resources/embedded.h"

namespace {

namespace fs = std::filesystem;

// File names are appended without a separator, so the directory must end in a slash. kTool is
// built from kData and has to stay below it, as globals in one file are initialised in order.
const std::string kData = MIKIWAME_DATA_DIR;
const std::string kTool = kData + "make_pictures";

struct PictureFile {
  const char* name;
  int w, h;
};
// The order counts too: the first test compares these names one by one with the shipped list.
const PictureFile kPictures[] = {{"mttlback.lc", 128, 96}, {"ld.lc", 640, 480},
                                 {"over.lc", 640, 480},    {"clr.lc", 640, 480},
                                 {"nl.lc", 311, 173},      {"df.lc", 311, 173}};

// A file that can't be opened gives an empty vector and no error, so callers check for emptiness
// before they index or compare.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A picture as SDL reads it, in RGB rows from the top.
struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  // Rows are packed without padding, three bytes a pixel, and the position is not checked; x and y
  // must be inside the picture.
  const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * w + x) * 3]; }
  // The weights add up to 1, so brightness runs from 0 to 255 like the channels.
  float Luma(int x, int y) const {
    const uint8_t* p = at(x, y);
    return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
  }
};

Picture Load(const std::string& name) {
  Picture pic;
  SDL_Surface* raw = SDL_LoadBMP((kData + name).c_str());
  // The failure is recorded but doesn't stop the test; the caller gets a picture of size 0 and
  // should assert a size before reading pixels.
  if (!raw) {
    ADD_FAILURE() << name << ": " << SDL_GetError();
    return pic;
  }
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGB24, 0);
  SDL_FreeSurface(raw);
  pic.w = s->w;
  pic.h = s->h;
  pic.rgb.resize(static_cast<size_t>(pic.w) * pic.h * 3);
  // SDL may pad its rows, so `pitch` can exceed 3 * w. Copying row by row drops that padding.
  for (int y = 0; y < pic.h; ++y)
    std::copy_n(static_cast<const uint8_t*>(s->pixels) + y * s->pitch, pic.w * 3,
                &pic.rgb[static_cast<size_t>(y) * pic.w * 3]);
  SDL_FreeSurface(s);
  return pic;
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "mikiwame_pictures_XXXXXX").string();
    // mkdtemp replaces the X's inside `pattern` itself, which is why the string is returned as the
    // path. An empty path signals failure, and the destructor then removes nothing.
    path_ = mkdtemp(pattern.data()) ? pattern : "";
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

int RunTool(const std::string& args) {
  // The arguments go through the shell, so callers quote their paths. The result is the status
  // from std::system: 0 if the tool succeeded, anything else if not.
  return std::system(("'" + kTool + "' " + args + " > /dev/null 2>&1").c_str());
}

// The sizes below cover exactly the pictures the build ships.
TEST(Pictures, SizeTableNamesEveryShippedPicture) {
  std::vector<std::string> shipped(std::begin(assets::kPictureFiles),
                                   std::end(assets::kPictureFiles)),
      here;
  for (const PictureFile& f : kPictures) here.push_back(f.name);
  EXPECT_EQ(here, shipped);
}

TEST(Pictures, EachIsA24BitWindowsBitmapOfItsSize) {
  // A plaque shows the padding: 311 pixels take 933 bytes, rounded up to 936, so its file has 54 +
  // 936 * 173 = 161982 bytes.
  for (const PictureFile& f : kPictures) {
    SCOPED_TRACE(f.name);
    std::vector<uint8_t> bytes = ReadBytes(kData + f.name);
    ASSERT_GT(bytes.size(), 54u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(bytes[28], 24);  // bits per pixel
    // Rows of 3 * w bytes padded to 4, after the 54-byte headers.
    EXPECT_EQ(bytes.size(), 54u + ((f.w * 3u + 3) & ~3u) * f.h);
    Picture pic = Load(f.name);
    EXPECT_EQ(pic.w, f.w);
    EXPECT_EQ(pic.h, f.h);
  }
}

// The tile scrolls in all directions under aqua and white text: it must be dark, and the step
// across its wrapped edges must look like any other step between neighbouring pixels.
TEST(Pictures, TitleTileIsDarkAndWrapsWithoutASeam) {
  Picture tile = Load("mttlback.lc");
  ASSERT_EQ(tile.w, 128);
  ASSERT_EQ(tile.h, 96);
  float sum = 0, brightest = 0;
  for (int y = 0; y < tile.h; ++y)
    for (int x = 0; x < tile.w; ++x) {
      sum += tile.Luma(x, y);
      brightest = std::max(brightest, tile.Luma(x, y));
    }
  EXPECT_LT(sum / (tile.w * tile.h), 60.0f);
  EXPECT_LT(brightest, 120.0f);

  // Mean brightness difference between a column and its right neighbour. The modulo makes column
  // 127 compare with column 0, which is the step across the wrapped edge.
  auto column_step = [&](int x) {
    float d = 0;
    for (int y = 0; y < tile.h; ++y)
      d += std::fabs(tile.Luma(x, y) - tile.Luma((x + 1) % tile.w, y));
    return d / tile.h;
  };
  auto row_step = [&](int y) {
    float d = 0;
    for (int x = 0; x < tile.w; ++x)
      d += std::fabs(tile.Luma(x, y) - tile.Luma(x, (y + 1) % tile.h));
    return d / tile.w;
  };
  float widest_column = 0, widest_row = 0;
  // Both loops stop before the last index, so the wrap step is kept out of the maximum it is
  // judged against. With a widest inner step of 4, the edge may reach 4 * 1.25 + 0.5 = 5.5.
  for (int x = 0; x + 1 < tile.w; ++x) widest_column = std::max(widest_column, column_step(x));
  for (int y = 0; y + 1 < tile.h; ++y) widest_row = std::max(widest_row, row_step(y));
  EXPECT_LE(column_step(tile.w - 1), widest_column * 1.25f + 0.5f);
  EXPECT_LE(row_step(tile.h - 1), widest_row * 1.25f + 0.5f);
}

// The doors arrive as four quarters: the joins must read as seams of the gate.
TEST(Pictures, DoorsShowBothSeams) {
  Picture doors = Load("ld.lc");
  ASSERT_EQ(doors.w, 640);
  auto column = [&](int x) {
    float s = 0;
    for (int y = 0; y < doors.h; ++y) s += doors.Luma(x, y);
    return s / doors.h;
  };
  auto row = [&](int y) {
    float s = 0;
    for (int x = 0; x < doors.w; ++x) s += doors.Luma(x, y);
    return s / doors.w;
  };
  // The two middle columns are held against the columns 6 pixels further out on each side. If
  // those average 50 each, the middle pair must add up to less than 60. The rows work the same way
  // around 239 and 240.
  EXPECT_LT(column(319) + column(320), 0.6f * (column(313) + column(326)));
  EXPECT_LT(row(239) + row(240), 0.6f * (row(233) + row(246)));
}

// Each plaque is pasted on the doors at (159, 285); its margin is the doors' own wood there.
TEST(Pictures, PlaquesDifferAndBlendIntoTheDoors) {
  Picture doors = Load("ld.lc"), normal = Load("nl.lc"), hard = Load("df.lc");
  ASSERT_EQ(normal.w, 311);
  ASSERT_EQ(hard.w, 311);
  for (const Picture* plaque : {&normal, &hard})
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        for (int k = 0; k < 3; ++k)
          EXPECT_NEAR(plaque->at(x, y)[k], doors.at(159 + x, 285 + y)[k], 2) << x << "," << y;
  // The channels are promoted to int before subtracting, so a negative difference doesn't wrap.
  // The mean has to exceed 10 levels per channel value.
  double diff = 0;
  for (size_t i = 0; i < normal.rgb.size(); ++i) diff += std::abs(normal.rgb[i] - hard.rgb[i]);
  EXPECT_GT(diff / normal.rgb.size(), 10.0);
}

TEST(Pictures, GeneratorWritesTheSameBytesEveryRun) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  ASSERT_EQ(RunTool("'" + dir.path() + "'"), 0);
  for (const PictureFile& f : kPictures) {
    SCOPED_TRACE(f.name);
    std::vector<uint8_t> again = ReadBytes(dir.path() + "/" + f.name);
    // Two unreadable files would both be empty and compare equal, hence this check. The comparison
    // after it is with the shipped files, so a fresh run has to reproduce the build's output too.
    EXPECT_FALSE(again.empty());
    EXPECT_TRUE(again == ReadBytes(kData + f.name));
  }
}

// ---- icon ----

uint32_t Crc(const uint8_t* p, size_t n) {
  // Bitwise CRC-32 as PNG uses it, low bit first. Where that bit is set, 0 - 1 wraps to a mask of
  // all ones and the polynomial is applied; otherwise the mask is 0.
  uint32_t c = 0xffffffffu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
  }
  return ~c;
}
// Each high byte is widened to unsigned before its shift, so a first byte of 0x80 or more can't
// overflow a signed int. The bytes 0, 0, 1, 0 give 256.
uint32_t Be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// Reads the PNGs the generator writes (RGBA, stored deflate blocks, no row filters), checking
// every checksum on the way. Empty on any fault.
std::vector<uint8_t> DecodePng(const std::vector<uint8_t>& f, int* w, int* h) {
  const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (f.size() < 8 || !std::equal(sig, sig + 8, f.begin())) return {};
  std::vector<uint8_t> z;
  bool ended = false;
  // A chunk takes at least 12 bytes: length, type and checksum at 4 each, with the data between
  // type and checksum.
  for (size_t pos = 8; pos + 12 <= f.size() && !ended;) {
    uint32_t len = Be32(&f[pos]);
    if (pos + 12 + len > f.size()) return {};
    std::string type(f.begin() + pos + 4, f.begin() + pos + 8);
    const uint8_t* data = &f[pos + 8];
    // The checksum covers the type and the data but not the length, hence the start at pos + 4 and
    // the count len + 4.
    if (Crc(&f[pos + 4], len + 4) != Be32(data + len)) return {};
    if (type == "IHDR") {
      *w = static_cast<int>(Be32(data));
      *h = static_cast<int>(Be32(data + 4));
      // Only 8 bits per channel with colour type 6, which is RGBA, is accepted.
      if (data[8] != 8 || data[9] != 6) return {};
    } else if (type == "IDAT") {
      // The compressed stream may be split over several chunks at any byte, so it is joined first
      // and decoded afterwards.
      z.insert(z.end(), data, data + len);
    } else if (type == "IEND") {
      ended = true;
    }
    pos += 12 + len;
  }
  // Six bytes are the zlib header of 2 and the closing checksum of 4. The header read as one
  // big-endian number must divide by 31: 0x78 0x01 is 30721 = 31 * 991.
  if (!ended || z.size() < 6 || (z[0] * 256 + z[1]) % 31 != 0) return {};
  std::vector<uint8_t> raw;
  size_t pos = 2;
  for (bool last = false; !last;) {
    if (pos + 5 > z.size() || (z[pos] & 6) != 0) return {};  // stored blocks only
    last = z[pos] & 1;
    // Unlike the PNG fields, these are little-endian. The second value is the complement of the
    // first, so the two XOR to 0xffff. Stored blocks end on a whole byte, which lets the next
    // header be read at `pos` directly.
    size_t len = z[pos + 1] | z[pos + 2] << 8, nlen = z[pos + 3] | z[pos + 4] << 8;
    if ((len ^ nlen) != 0xffff || pos + 5 + len > z.size()) return {};
    raw.insert(raw.end(), z.begin() + pos + 5, z.begin() + pos + 5 + len);
    pos += 5 + len;
  }
  // Adler-32 over the unpacked bytes, with b in the upper half. It must be the last four bytes of
  // the stream, so leftover data also counts as a fault.
  uint32_t a = 1, b = 0;
  for (uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  if (pos + 4 != z.size() || Be32(&z[pos]) != (b << 16 | a)) return {};
  // One filter byte precedes the pixels of each row: at 16 pixels a row has 65 bytes. That byte
  // must be 0, since the pixels are copied as they stand.
  const size_t row = static_cast<size_t>(*w) * 4 + 1;
  if (raw.size() != row * *h) return {};
  std::vector<uint8_t> rgba;
  for (int y = 0; y < *h; ++y) {
    if (raw[y * row] != 0) return {};
    rgba.insert(rgba.end(), raw.begin() + y * row + 1, raw.begin() + (y + 1) * row);
  }
  return rgba;
}

TEST(Icon, CompiledInIconIsA64PixelBadge) {
  ASSERT_EQ(resources::kMainIconWidth, 64);
  ASSERT_EQ(resources::kMainIconHeight, 64);
  // The index assumes 64 pixels a row, so the size assertions above have to come first.
  auto alpha = [](int x, int y) { return resources::kMainIconRgba[(y * 64 + x) * 4 + 3]; };
  EXPECT_EQ(alpha(0, 0), 0);  // rounded corners
  EXPECT_EQ(alpha(63, 0), 0);
  EXPECT_EQ(alpha(32, 32), 255);
  EXPECT_EQ(alpha(32, 4), 255);
}

TEST(Icon, DesktopPngsDecodeAtEachSizeAndMatchTheCompiledIcon) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  for (int size : {16, 64, 256}) {  // 256 spans several deflate blocks
    SCOPED_TRACE(size);
    // The folders below the temporary directory don't exist yet, so the tool must create them
    // itself.
    std::string path = dir.path() + "/" + std::to_string(size) + "/apps/mikiwame.png";
    ASSERT_EQ(RunTool("--icon-png " + std::to_string(size) + " '" + path + "'"), 0);
    int w = 0, h = 0;
    std::vector<uint8_t> rgba = DecodePng(ReadBytes(path), &w, &h);
    // A faulty PNG decodes to an empty vector; this has to stop the test before the pixels are
    // indexed.
    ASSERT_EQ(rgba.size(), static_cast<size_t>(size) * size * 4);
    EXPECT_EQ(w, size);
    EXPECT_EQ(h, size);
    EXPECT_EQ(rgba[3], 0);
    EXPECT_EQ(rgba[((size / 2) * size + size / 2) * 4 + 3], 255);
    if (size == 64) {
      EXPECT_TRUE(std::equal(rgba.begin(), rgba.end(), resources::kMainIconRgba));
    }
  }
}

TEST(Icon, UnsupportedSizeFailsWithoutWriting) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  // The file would go straight into an existing directory, so a missing folder can't be the reason
  // for the failure.
  std::string path = dir.path() + "/odd.png";
  EXPECT_NE(RunTool("--icon-png 17 '" + path + "'"), 0);
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace

// Our BMP reader and writer against SDL's, which the desktop used to read the pictures with:
// every picture the game ships and every layout SDL writes must come out the same pixels.
#include "platform/bmp.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "asset_files.h"
#include "platform/bitmap.h"
#include "platform/types.h"

namespace {

using platform::DecodeBmp;
using platform::DecodedBmp;

// A file that cannot be opened gives an empty string, not an error; ExpectSameAsSdl then fails
// because SDL finds no picture in it.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The pixels SDL reads from the bytes, as opaque ARGB8888 rows.
std::vector<std::uint32_t> SdlPixels(const std::string& bytes, int& w, int& h) {
  // The final 1 makes SDL close the memory stream itself, even when the load fails.
  SDL_Surface* raw =
      SDL_LoadBMP_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
  // An empty result means SDL refused the bytes; w and h then keep the caller's values.
  if (!raw) return {};
  // One fixed format lets the loop below read a pixel as one 32-bit word, whatever the depth in
  // the file.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(raw);
  w = s->w, h = s->h;
  std::vector<std::uint32_t> out;
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) +
                                                       y * s->pitch);
    // Alpha is forced to FF, so alpha bytes in a file have no say in the comparison.
    for (int x = 0; x < w; ++x) out.push_back(row[x] | 0xFF000000u);
  }
  SDL_FreeSurface(s);
  return out;
}

std::string SdlSaved(SDL_Surface* s) {
  std::vector<char> buf(1 << 20);
  SDL_RWops* rw = SDL_RWFromMem(buf.data(), static_cast<int>(buf.size()));
  // The 0 keeps the stream open after the save: its position tells how many bytes were written,
  // and must be read before the close.
  EXPECT_EQ(SDL_SaveBMP_RW(s, rw, 0), 0) << SDL_GetError();
  auto size = SDL_RWtell(rw);
  SDL_RWclose(rw);
  return std::string(buf.data(), static_cast<std::size_t>(size));
}

// A failed ASSERT leaves only this helper, not the calling test, so the pictures after it are
// still compared.
void ExpectSameAsSdl(const std::string& bytes, const std::string& what) {
  int w = 0, h = 0;
  std::vector<std::uint32_t> expected = SdlPixels(bytes, w, h);
  ASSERT_FALSE(expected.empty()) << what << ": " << SDL_GetError();
  DecodedBmp ours;
  std::string error;
  ASSERT_TRUE(DecodeBmp(bytes, ours, error)) << what << ": " << error;
  EXPECT_EQ(ours.width, w) << what;
  EXPECT_EQ(ours.height, h) << what;
  EXPECT_TRUE(ours.pixels == expected) << what;
}

// A picture with odd width (row padding) and every channel varying.
SDL_Surface* Pattern(Uint32 format) {
  // 13 pixels of 24 bits take 39 bytes, which a BMP row pads to 40, so a reader that forgets the
  // padding slips from the second row on. The caller frees the surface returned.
  SDL_Surface* rgb = SDL_CreateRGBSurfaceWithFormat(0, 13, 7, 32, SDL_PIXELFORMAT_ARGB8888);
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 13; ++x) {
      // Red reaches 12 * 19 = 228 and green 6 * 37 = 222, but blue's product reaches 792 and needs
      // the mask to stay out of green.
      reinterpret_cast<Uint32*>(static_cast<Uint8*>(rgb->pixels) + y * rgb->pitch)[x] =
          0xFF000000u | (x * 19) << 16 | (y * 37) << 8 | ((x * y * 11) & 0xFF);
    }
  }
  SDL_Surface* s = SDL_ConvertSurfaceFormat(rgb, format, 0);
  SDL_FreeSurface(rgb);
  return s;
}

TEST(Bmp, ReadsTheShippedPicturesAsSdlDoes) {
  for (const char* name : assets::kPictureFiles) {
    ExpectSameAsSdl(ReadFile(std::string(MIKIWAME_DATA_DIR) + name), name);
  }
}

TEST(Bmp, ReadsTheLayoutsSdlWritesAsSdlDoes) {
  for (Uint32 format : {SDL_PIXELFORMAT_RGB24, SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB565,
                        SDL_PIXELFORMAT_RGB555}) {
    SDL_Surface* s = Pattern(format);
    ExpectSameAsSdl(SdlSaved(s), SDL_GetPixelFormatName(format));
    SDL_FreeSurface(s);
  }
  // Paletted: 8 bits of a small palette.
  SDL_Surface* p = SDL_CreateRGBSurfaceWithFormat(0, 5, 3, 8, SDL_PIXELFORMAT_INDEX8);
  SDL_Color colours[3] = {{10, 20, 30, 255}, {200, 100, 0, 255}, {0, 255, 128, 255}};
  SDL_SetPaletteColors(p->format->palette, colours, 0, 3);
  // Five one-byte pixels make a row that is padded to 8 bytes in the file, and the indexes run
  // through all three colours.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) static_cast<Uint8*>(p->pixels)[y * p->pitch + x] = (x + y) % 3;
  ExpectSameAsSdl(SdlSaved(p), "INDEX8");
  SDL_FreeSurface(p);
}

TEST(Bmp, ReadsTopDownAndOneBitRows) {
  // Two rows of 10 one-bit pixels, stored top row first (negative height).
  std::string b = "BM";
  // Appends the low n bytes of v, least significant first, as BMP stores its numbers.
  auto put = [&b](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
  };
  // The pixels start at 14 + 40 header bytes + 2 palette entries of 4 = 62; two rows padded to 4
  // bytes each bring the file to 70.
  put(70, 4), put(0, 4), put(62, 4);
  put(40, 4), put(10, 4), put(static_cast<std::uint32_t>(-2), 4), put(1, 2), put(1, 2);
  put(0, 4), put(8, 4), put(0, 4), put(0, 4), put(2, 4), put(0, 4);
  // A palette entry lies as blue, green, red, zero: 0xFF8000 goes out as 00 80 FF 00 and must come
  // back as 0xFFFF8000.
  put(0x000000, 4), put(0xFF8000, 4);
  // The explicit length keeps the zero bytes, at which a plain literal would end.
  b += std::string("\xA0\xC0\0\0", 4);  // 1010 0000 11, then padding
  b += std::string("\0\x40\0\0", 4);    // 0000 0000 01
  b.resize(70, '\0');
  DecodedBmp out;
  std::string error;
  ASSERT_TRUE(DecodeBmp(b, out, error)) << error;
  ASSERT_EQ(out.width, 10);
  ASSERT_EQ(out.height, 2);
  const std::uint32_t on = 0xFFFF8000u, off = 0xFF000000u;
  const std::vector<std::uint32_t> expected = {on,  off, on,  off, off, off, off, off, on,  on,
                                               off, off, off, off, off, off, off, off, off, on};
  EXPECT_EQ(out.pixels, expected);
}

TEST(Bmp, RefusesWhatIsNotAWholePicture) {
  std::string good = ReadFile(std::string(MIKIWAME_DATA_DIR) + "nl.lc");
  std::string rle = good;
  rle[30] = 1;  // run-length compression
  std::string huge = good;
  // The height fills bytes 22 to 25, low byte first, so 0x7F on top asks for over two thousand
  // million rows. The sign bit stays clear, so this is not a top-down picture.
  huge[25] = 0x7F;  // a height far beyond the data
  // The last three have the full length of the good file, so only their changed header bytes can
  // get them refused.
  for (const std::string& bytes :
       {std::string(), std::string("BM"), good.substr(0, 60), good.substr(0, good.size() - 1), rle,
        huge, std::string("XX") + good.substr(2)}) {
    DecodedBmp out;
    std::string error;
    EXPECT_FALSE(DecodeBmp(bytes, out, error)) << bytes.size();
    EXPECT_FALSE(error.empty());
  }
}

TEST(Bmp, WrittenPictureReadsBackTheSameInSdlAndOurs) {
  std::vector<std::uint32_t> pixels;
  // Each pixel adds 1 to red, 3 to green and 5 to blue, so pixel 2 is 0xFF02060A and a swap of
  // channels shows.
  for (int i = 0; i < 13 * 5; ++i) pixels.push_back(0xFF000000u | (i * 0x10305u & 0xFFFFFF));
  std::string bytes = platform::EncodeBmp24(13, 5, pixels.data());
  int w = 0, h = 0;
  EXPECT_EQ(SdlPixels(bytes, w, h), pixels);
  DecodedBmp ours;
  std::string error;
  ASSERT_TRUE(DecodeBmp(bytes, ours, error)) << error;
  EXPECT_EQ(ours.pixels, pixels);
}

// A picture file is read whole and bounded: a shipped picture comes out as the decoder reads
// its bytes; a missing, empty or far too large file is refused with the reason, and the large
// one (sparse, so it costs no disk) is never read.
TEST(Bmp, PictureFilesAreReadWholeAndBounded) {
  const std::string shipped = std::string(MIKIWAME_DATA_DIR) + "nl.lc";
  platform::TBitmap picture;
  picture.LoadFromFile(shipped);
  DecodedBmp expected;
  std::string error;
  ASSERT_TRUE(DecodeBmp(ReadFile(shipped), expected, error)) << error;
  ASSERT_EQ(picture.Width(), expected.width);
  EXPECT_TRUE(std::equal(expected.pixels.begin(), expected.pixels.end(), picture.Pixels()));

  const std::string dir = ::testing::TempDir();
  const std::string empty = dir + "mk_empty.lc", large = dir + "mk_large.lc";
  std::ofstream(empty, std::ios::binary).close();
  std::ofstream(large, std::ios::binary).close();
  // Grows the empty file to 67,108,865 bytes, one more than 64 MiB.
  ASSERT_EQ(truncate(large.c_str(), (std::int64_t{64} << 20) + 1), 0);
  const struct {
    std::string path, reason;
  } refused[] = {{dir + "mk_missing.lc", "Cannot open"},
                 {empty, "Cannot read the picture"},
                 {large, "larger than 64 MiB"}};
  for (const auto& c : refused) {
    platform::TBitmap b;
    try {
      b.LoadFromFile(c.path);
      ADD_FAILURE() << c.path << " was read";
    } catch (const platform::EFOpenError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
    // A refused load must leave the new bitmap without a size.
    EXPECT_EQ(b.Width(), 0) << c.path;
  }
  std::remove(empty.c_str());
  std::remove(large.c_str());
}

}  // namespace

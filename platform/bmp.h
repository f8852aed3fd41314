// BMP files: read into opaque ARGB8888 pixels, rows packed top to bottom; written as 24 bits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct DecodedBmp {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};

// Uncompressed or bit-field BMPs of 1, 4, 8, 16, 24 or 32 bits, bottom-up or top-down.
// False with a reason when the bytes are not such a picture. Without pixels: every check, the
// size, and no pixels.
bool DecodeBmp(const std::string& bytes, DecodedBmp& out, std::string& error, bool pixels = true);
// Every check of DecodeBmp, and the size, from the first bytes of a file of fileSize bytes.
// A file that passes decodes without error. Headers reaching past `head` fail here: read the
// whole file then.
bool CheckBmp(const std::string& head, std::uint64_t fileSize, DecodedBmp& out, std::string& error);
std::string EncodeBmp24(int width, int height, const std::uint32_t* argb);

}  // namespace platform

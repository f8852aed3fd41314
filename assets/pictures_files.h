// File formats written by the picture generator: 24-bit Windows bitmaps for the pictures beside
// the program, PNG for the desktop icons, and a C++ source for the icon compiled in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pictures {

// rgb: w * h * 3 bytes, rows from the top. Written bottom-up with rows padded to 4 bytes.
std::vector<uint8_t> EncodeBmp24(int w, int h, const std::vector<uint8_t>& rgb);

// rgba: w * h * 4 bytes of straight alpha, rows from the top. The zlib stream uses stored
// blocks only, which every reader accepts.
std::vector<uint8_t> EncodePng(int w, int h, const std::vector<uint8_t>& rgba);

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);
uint32_t Adler32(const uint8_t* data, size_t size);

// Definitions of resources::kMainIcon* for the program.
std::string IconSource(int w, int h, const std::vector<uint8_t>& rgba);

// False (with errno set) when the file cannot be written whole.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace pictures

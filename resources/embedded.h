// Data compiled into the program: the three WAVE effects and the window icon. The .cpp files
// that define these are written at build time by our own generators.
#pragma once

#include <cstddef>

namespace resources {

struct EmbeddedFile {
  const char* type;  // "WAVE"
  const char* name;  // "DOCK", "SEIKAI", "HAZURE"
  const unsigned char* data;
  std::size_t size;
};

// Defined in the generated effects_data.cpp.
extern const EmbeddedFile kEffects[];
extern const std::size_t kEffectCount;

// Defined in the generated icon_data.cpp: straight-alpha RGBA, row by row from the top.
extern const int kMainIconWidth;
extern const int kMainIconHeight;
extern const unsigned char kMainIconRgba[];

}  // namespace resources

// Text measured from the faces' proportions and never drawn: enough for the game's layout and
// its name field when no picture is looked at, with no face file to read.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/headless/backend.h"

namespace platform {
namespace headless {

namespace {

class MeasuringFonts : public FontEngine {
 public:
  int LineHeight(bool, int pixels) override { return pixels; }

  int TextWidth(bool, int pixels, const std::string& utf8) override {
    long half = 0, full = 0;
    for (std::size_t i = 0; i < utf8.size();) {
      const unsigned char b = static_cast<unsigned char>(utf8[i]);
      const std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
      std::uint32_t c = n == 1 ? b : b & (0x7F >> n);
      for (std::size_t k = 1; k < n && i + k < utf8.size(); ++k) {
        c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
      }
      // ASCII and the half-width katakana take half an em; everything else a whole one.
      if (c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F)) {
        ++half;
      } else {
        ++full;
      }
      i += n;
    }
    return static_cast<int>(full * pixels + (half * pixels + 1) / 2);
  }

  void Draw(TBitmap&, int, int, bool, int, TColor, const std::string&) override {}
};

}  // namespace

std::unique_ptr<FontEngine> CreateMeasuringFonts() {
  return std::make_unique<MeasuringFonts>();
}

}  // namespace headless
}  // namespace platform

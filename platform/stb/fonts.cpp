// Text from the same IPA Gothic files as the desktop's, rasterised by stb_truetype: the
// browser's engine (measuring is synchronous and every browser draws alike), and a headless
// one that needs no installed face.
#include "platform/fonts.h"

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "platform/bitmap.h"
#include "platform/types.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
// 1 when the page has put a fuller face in place of the one it started with, 0 while it
// fetches it, -1 when it has none.
EM_JS(int, mk_full_face, (int fixedPitch), { return Mk.fullFace(fixedPitch); });
#endif

namespace platform {

namespace {

struct Glyph {
  int advance = 0, x0 = 0, y0 = 0, w = 0, h = 0;
  std::vector<unsigned char> coverage;
};

struct Face {
  std::string bytes;
  stbtt_fontinfo info{};
  int ascender = 0, descender = 0;
};

struct Size {
  float scale = 0;
  int ascent = 0, height = 0;
  std::map<std::uint32_t, Glyph> glyphs;
};

// Code points of UTF-8 text; a malformed byte stands for itself.
std::vector<std::uint32_t> CodePoints(const std::string& s) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    int n = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : 3;
    std::uint32_t c = n == 0 ? b : b & (0x3F >> n);
    std::size_t k = 1;
    for (; k <= static_cast<std::size_t>(n) && i + k < s.size(); ++k) {
      c = c << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    out.push_back(c);
    i += k;
  }
  return out;
}

class StbFontEngine : public FontEngine {
 public:
  StbFontEngine(std::string folder, bool takeFiles)
      : folder_(std::move(folder)), takeFiles_(takeFiles) {}

  int LineHeight(bool fixedPitch, int pixels) override { return SizeOf(fixedPitch, pixels).height; }

  int TextWidth(bool fixedPitch, int pixels, const std::string& utf8) override {
    Size& size = SizeOf(fixedPitch, pixels);
    int w = 0;
    for (std::uint32_t c : CodePoints(utf8)) w += GlyphOf(fixedPitch, size, c).advance;
    return w;
  }

  void Draw(TBitmap& target, int x, int y, bool fixedPitch, int pixels, TColor color,
            const std::string& utf8) override {
    std::uint32_t* dst = target.Pixels();
    if (!dst) return;
    const int tw = target.Width(), th = target.Height();
    Size& size = SizeOf(fixedPitch, pixels);
    int pen = x;
    for (std::uint32_t c : CodePoints(utf8)) {
      const Glyph& g = GlyphOf(fixedPitch, size, c);
      const int gx = pen + g.x0, gy = y + size.ascent + g.y0;
      for (int row = 0; row < g.h; ++row) {
        const int ty = gy + row;
        if (ty < 0 || ty >= th) continue;
        for (int col = 0; col < g.w; ++col) {
          const int tx = gx + col;
          const unsigned a = g.coverage[static_cast<std::size_t>(row) * g.w + col];
          if (tx < 0 || tx >= tw || a == 0) continue;
          std::uint32_t& p = dst[static_cast<std::size_t>(ty) * tw + tx];
          auto mix = [a](unsigned d, unsigned s) { return (s * a + d * (255 - a) + 127) / 255; };
          p = 0xFF000000u | mix(p >> 16 & 0xFF, color.r) << 16 | mix(p >> 8 & 0xFF, color.g) << 8 |
              mix(p & 0xFF, color.b);
        }
      }
      pen += g.advance;
    }
  }

 private:
  Face& FaceOf(bool fixedPitch) {
    std::unique_ptr<Face>& face = faces_[fixedPitch ? 1 : 0];
    if (face) return *face;
    const std::string path = folder_ + (fixedPitch ? "ipag.ttf" : "ipagp.ttf");
    auto f = std::make_unique<Face>();
    // Read whole in one call: the faces are megabytes.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    if (size > 0 && size < (std::streamoff{1} << 28)) {
      f->bytes.resize(static_cast<std::size_t>(size));
      in.seekg(0);
      if (!in.read(&f->bytes[0], size)) f->bytes.clear();
    }
    in.close();
    if (takeFiles_ && !f->bytes.empty()) std::remove(path.c_str());
    const auto* data = reinterpret_cast<const unsigned char*>(f->bytes.data());
    if (f->bytes.empty() || !stbtt_InitFont(&f->info, data, stbtt_GetFontOffsetForIndex(data, 0))) {
      throw Exception("The font " + path + " could not be read");
    }
    int lineGap = 0;
    stbtt_GetFontVMetrics(&f->info, &f->ascender, &f->descender, &lineGap);
    face = std::move(f);
    return *face;
  }

  Size& SizeOf(bool fixedPitch, int pixels) {
    auto key = std::make_pair(fixedPitch, pixels);
    auto it = sizes_.find(key);
    if (it != sizes_.end()) return it->second;
    Face& face = FaceOf(fixedPitch);
    Size size;
    // The em is `pixels` high, and the line is the ascender and descender rounded up, as the
    // desktop's renderer measures them.
    size.scale = stbtt_ScaleForMappingEmToPixels(&face.info, static_cast<float>(pixels));
    size.ascent = static_cast<int>(std::ceil(face.ascender * size.scale));
    size.height = static_cast<int>(std::ceil((face.ascender - face.descender) * size.scale));
    return sizes_.emplace(key, std::move(size)).first->second;
  }

  const Glyph& GlyphOf(bool fixedPitch, Size& size, std::uint32_t c) {
    auto it = size.glyphs.find(c);
    if (it != size.glyphs.end()) return it->second;
    Face& face = FaceOf(fixedPitch);
    Glyph g;
    int index = stbtt_FindGlyphIndex(&face.info, static_cast<int>(c));
    if (index == 0 && c >= 0x20 && Fuller(fixedPitch)) return GlyphOf(fixedPitch, size, c);
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&face.info, index, &advance, &bearing);
    g.advance = static_cast<int>(std::lround(advance * size.scale));
    int x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&face.info, index, size.scale, size.scale, &g.x0, &g.y0, &x1, &y1);
    g.w = x1 - g.x0;
    g.h = y1 - g.y0;
    if (g.w > 0 && g.h > 0) {
      g.coverage.assign(static_cast<std::size_t>(g.w) * g.h, 0);
      stbtt_MakeGlyphBitmap(&face.info, g.coverage.data(), g.w, g.h, g.w, size.scale, size.scale,
                            index);
    } else {
      g.w = g.h = 0;
    }
    return size.glyphs.emplace(c, std::move(g)).first->second;
  }

  // The page starts with faces cut to the game's own texts; a character they lack (in a name)
  // brings in the fuller face once. Its metrics are the same, so only glyphs are dropped.
  bool Fuller(bool fixedPitch) {
    bool& tried = triedFuller_[fixedPitch ? 1 : 0];
    if (tried) return false;
    tried = true;
#ifdef __EMSCRIPTEN__
    int state;
    while ((state = mk_full_face(fixedPitch ? 1 : 0)) == 0) emscripten_sleep(20);
    if (state != 1) return false;
    faces_[fixedPitch ? 1 : 0].reset();
    for (auto& entry : sizes_) {
      if (entry.first.first == fixedPitch) entry.second.glyphs.clear();
    }
    return true;
#else
    return false;
#endif
  }

  std::string folder_;
  bool takeFiles_;
  bool triedFuller_[2] = {false, false};
  std::unique_ptr<Face> faces_[2];
  std::map<std::pair<bool, int>, Size> sizes_;
};

}  // namespace

std::unique_ptr<FontEngine> CreateStbFonts(const std::string& folder, bool takeFiles) {
  return std::make_unique<StbFontEngine>(folder, takeFiles);
}

}  // namespace platform

#include "platform/fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <future>
#include <map>
#include <tuple>

#include "platform/bitmap.h"
#include "platform/messages.h"

namespace platform {

namespace {

struct Face {
  const char* family;
  const char* file;  // its name in the package's folder
};
constexpr Face kProportionalFace{"IPAPGothic", "ipagp.ttf"};
constexpr Face kFixedFace{"IPAGothic", "ipag.ttf"};

std::string& PackagedFolder() {
  static std::string folder = "/usr/share/fonts/opentype/ipafont-gothic/";
  return folder;
}

// The face's file where the package puts it, or empty.
std::string Packaged(const Face& face) {
  const std::string path = PackagedFolder() + face.file;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), R_OK) == 0)
    return path;
  return {};
}

// Fontconfig set up once for the whole run: on a thread of its own when asked for early, else
// where it is first needed. Its data goes again at exit.
const std::shared_future<bool>& Fontconfig(std::launch how) {
  static const std::shared_future<bool> ready =
      std::async(how, [] { return FcInit() && std::atexit(FcFini) == 0; }).share();
  return ready;
}

// The file of the face. The packaged file is taken as it stands: fontconfig's set-up costs
// about as much processor time as the window's, and would only find that same file. Elsewhere
// the face is looked up by family name. Fontconfig always offers some face; one of another
// family would show every kanji as an empty box, so that counts as missing.
std::string FindFace(const Face& face) {
  std::string path = Packaged(face);
  if (!path.empty()) return path;
  const char* family = face.family;
  Fontconfig(std::launch::deferred).get();
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  if (match) {
    bool same = false;
    FcChar8* found = nullptr;
    for (int i = 0; !same && FcPatternGetString(match, FC_FAMILY, i, &found) == FcResultMatch;
         ++i) {
      same = FcStrCmpIgnoreCase(found, reinterpret_cast<const FcChar8*>(family)) == 0;
    }
    FcChar8* file = nullptr;
    if (same && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      path = reinterpret_cast<const char*>(file);
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  if (path.empty()) {
    throw Exception(std::string("The font \"") + family +
                        "\" is not installed, so the game cannot show its text.\n"
                        "It comes with the Debian package fonts-ipafont-gothic.",
                    messages::FaceMissing(family));
  }
  return path;
}

const std::string& FacePath(bool fixedPitch) {
  static const std::string proportional = FindFace(kProportionalFace);
  static const std::string fixed = FindFace(kFixedFace);
  return fixedPitch ? fixed : proportional;
}

struct TextKey {
  bool fixed;
  int pixels;
  std::uint32_t rgb;
  std::string text;
  bool operator<(const TextKey& o) const {
    return std::tie(fixed, pixels, rgb, text) < std::tie(o.fixed, o.pixels, o.rgb, o.text);
  }
};

// Status texts change every frame; the bound keeps the cache from growing without end.
constexpr std::size_t kMaxCachedTexts = 2048;

TTF_Font* FontFor(bool fixedPitch, int pixels) {
  // Kept for the whole run and never torn down: fonts and texts are used up to the last frame.
  static auto& fonts = *new std::map<std::pair<bool, int>, TTF_Font*>;
  auto key = std::make_pair(fixedPitch, pixels);
  auto it = fonts.find(key);
  if (it != fonts.end()) return it->second;
  if (!TTF_WasInit() && TTF_Init() != 0) {
    throw Exception(std::string("Cannot start the font renderer: ") + TTF_GetError());
  }
  TTF_Font* font = TTF_OpenFont(FacePath(fixedPitch).c_str(), pixels);
  if (!font) {
    throw Exception("Cannot open the font " + FacePath(fixedPitch) + ": " + TTF_GetError());
  }
  fonts[key] = font;
  return font;
}

int TextWidthPixels(bool fixedPitch, int pixels, const std::string& utf8) {
  // Measuring shapes the whole text anew; the menus measure the same few texts every frame.
  static auto& widths = *new std::map<TextKey, int>;
  TextKey key{fixedPitch, pixels, 0, utf8};
  auto it = widths.find(key);
  if (it != widths.end()) return it->second;
  if (widths.size() >= kMaxCachedTexts) widths.clear();
  int w = 0, h = 0;
  TTF_SizeUTF8(FontFor(fixedPitch, pixels), utf8.c_str(), &w, &h);
  widths[key] = w;
  return w;
}

SDL_Surface* RenderedText(bool fixedPitch, int pixels, TColor color, const std::string& utf8) {
  static auto& cache = *new std::map<TextKey, SDL_Surface*>;
  if (utf8.empty()) return nullptr;
  TextKey key{fixedPitch, pixels,
              static_cast<std::uint32_t>(color.r << 16 | color.g << 8 | color.b), utf8};
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  if (cache.size() >= kMaxCachedTexts) {
    for (auto& entry : cache) SDL_FreeSurface(entry.second);
    cache.clear();
  }
  SDL_Color c{color.r, color.g, color.b, 255};
  SDL_Surface* rendered = TTF_RenderUTF8_Blended(FontFor(fixedPitch, pixels), utf8.c_str(), c);
  if (!rendered) return nullptr;
  SDL_Surface* surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(rendered);
  if (!surface) return nullptr;
  SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_BLEND);
  cache[key] = surface;
  return surface;
}

class TtfFontEngine : public FontEngine {
 public:
  // Looks afresh each time: at the packaged files, else in fontconfig's current configuration.
  void CheckFaces() override {
    for (const Face& face : {kProportionalFace, kFixedFace}) FindFace(face);
  }
  int LineHeight(bool fixedPitch, int pixels) override {
    return TTF_FontHeight(FontFor(fixedPitch, pixels));
  }
  int TextWidth(bool fixedPitch, int pixels, const std::string& utf8) override {
    return TextWidthPixels(fixedPitch, pixels, utf8);
  }
  void Draw(TBitmap& target, int x, int y, bool fixedPitch, int pixels, TColor color,
            const std::string& utf8) override {
    if (target.Width() <= 0 || target.Height() <= 0) return;
    SDL_Surface* rendered = RenderedText(fixedPitch, pixels, color, utf8);
    if (!rendered) return;
    // SDL blends the text over the bitmap's own pixels, seen as a surface.
    SDL_Surface* view =
        SDL_CreateRGBSurfaceWithFormatFrom(target.Pixels(), target.Width(), target.Height(), 32,
                                           target.Width() * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!view) return;
    SDL_SetSurfaceBlendMode(view, SDL_BLENDMODE_NONE);
    SDL_Rect at{x, y, rendered->w, rendered->h};
    SDL_BlitSurface(rendered, nullptr, view, &at);
    SDL_FreeSurface(view);
  }
};

}  // namespace

void PrepareTtfFaces() {
  if (Packaged(kProportionalFace).empty() || Packaged(kFixedFace).empty()) {
    Fontconfig(std::launch::async);
  }
}

void SetPackagedFaceFolder(const std::string& folder) {
  PackagedFolder() = folder;
}

FontEngine& TtfFonts() {
  static auto& engine = *new TtfFontEngine;
  return engine;
}

}  // namespace platform

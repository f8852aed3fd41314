/*
 * Turns UTF-8 strings into coverage masks, one glyph at a time so that tracking can be added
 * between them. Open has to succeed before Text is used, because it finds the font files and
 * starts SDL_ttf. Text then gets its font from Face, which opens each size and face pair once and
 * keeps it until the destructor. Failures after Open do not stop the caller: Text returns a 1x1
 * empty mask and leaves the reason in error_, which later successes do not clear.
 */
#include "pictures_text.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <vector>

namespace pictures {
namespace {

// The file of a family, only if fontconfig has exactly that family (it would otherwise hand
// back whatever face is closest, and the pictures would silently change).
bool FindFamily(const char* family, std::string* path, std::string* error) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  // Applies the configuration's rules and then the defaults, which FcFontMatch expects to have
  // been done to its pattern.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  bool found = false;
  if (match) {
    FcChar8* name = nullptr;
    // A font may list several family names, for example one per language, so each is compared
    // until the index runs out.
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
      if (std::string(reinterpret_cast<char*>(name)) == family) found = true;
    FcChar8* file = nullptr;
    if (found && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
      *path = reinterpret_cast<char*>(file);
    else
      found = false;
    // The strings fetched above belong to match, so the path had to be copied out before this.
    FcPatternDestroy(match);
  }
  if (!found)
    *error = std::string("font family \"") + family +
             "\" not found by fontconfig (install the package fonts-ipafont-gothic)";
  return found;
}

// Splits UTF-8 text into its characters.
std::vector<std::string> Characters(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    // The leading byte tells the length: 0xE9 >> 4 is 14, so that byte starts a three-byte
    // character. The string is taken to be valid UTF-8.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace

Fonts::~Fonts() {
  // Fonts must be closed while SDL_ttf is still running, hence before TTF_Quit.
  for (auto& f : open_) TTF_CloseFont(f.second);
  if (ttf_ready_) TTF_Quit();
  // Releases fontconfig's configuration, which leak checkers would otherwise report.
  if (fc_ready_) FcFini();
}

bool Fonts::Open(std::string* error) {
  if (!FcInit()) {
    *error = "fontconfig could not be initialised";
    return false;
  }
  // Each flag is set as soon as its library is up, so the destructor undoes just what was started
  // even when a later step of Open fails.
  fc_ready_ = true;
  if (!FindFamily("IPAPGothic", &proportional_path_, error)) return false;
  if (!FindFamily("IPAGothic", &monospace_path_, error)) return false;
  if (TTF_Init() != 0) {
    *error = std::string("SDL_ttf could not be initialised: ") + TTF_GetError();
    return false;
  }
  ttf_ready_ = true;
  return true;
}

TTF_Font* Fonts::Face(int px, bool monospace) {
  auto key = std::make_pair(px, monospace);
  auto it = open_.find(key);
  if (it != open_.end()) return it->second;
  const std::string& path = monospace ? monospace_path_ : proportional_path_;
  TTF_Font* font = TTF_OpenFont(path.c_str(), px);
  if (!font) {
    error_ = "cannot open font " + path + ": " + TTF_GetError();
    return nullptr;
  }
  TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  // Only fonts that opened are stored, so a failed size is tried again on the next request.
  open_[key] = font;
  return font;
}

Mask Fonts::Text(const std::string& utf8, int px, float tracking, bool monospace) {
  TTF_Font* font = Face(px, monospace);
  if (!font) return Mask(1, 1);
  std::vector<std::string> chars = Characters(utf8);
  // Each character is rendered on the same line box, so baselines agree.
  std::vector<SDL_Surface*> surfaces;
  int width = 0, height = TTF_FontHeight(font);
  for (const std::string& c : chars) {
    // Opaque white leaves the glyph's shape entirely in the alpha channel, which is what gets read
    // back below.
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, c.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) {
      error_ = std::string("cannot render text: ") + TTF_GetError();
      // Surfaces already rendered are owned here and must be freed on this early return too.
      for (SDL_Surface* done : surfaces) SDL_FreeSurface(done);
      return Mask(1, 1);
    }
    surfaces.push_back(s);
    width += s->w;
    height = std::max(height, s->h);
  }
  int pad = px / 2;
  // Tracking is counted once per character, the last included. Three glyphs 20 wide at px 20 with
  // tracking 1.5 give 60 + 4 + 20 = 84; Cropped removes the surplus.
  Mask m(width + static_cast<int>(tracking * chars.size()) + 2 * pad, height + 2 * pad);
  float pen = static_cast<float>(pad);
  for (SDL_Surface* s : surfaces) {
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    if (argb) {
      SDL_LockSurface(argb);
      // The pen stays fractional and only the drawing position is rounded, so rounding errors do
      // not add up along the line.
      int ox = static_cast<int>(std::lround(pen));
      for (int y = 0; y < argb->h; ++y) {
        // Rows are found through pitch, since a surface may pad them beyond w * 4 bytes.
        const Uint32* row = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
        for (int x = 0; x < argb->w; ++x) {
          float a = (row[x] >> 24) / 255.0f;
          // Taking the max keeps the ink of neighbouring glyphs whose boxes overlap, as a
          // transparent edge would otherwise erase it.
          if (a > 0 && ox + x < m.w) m.at(ox + x, pad + y) = std::max(m.at(ox + x, pad + y), a);
        }
      }
      SDL_UnlockSurface(argb);
      SDL_FreeSurface(argb);
    }
    pen += s->w + tracking;
    SDL_FreeSurface(s);
  }
  return Cropped(m);
}

Mask Cropped(const Mask& m) {
  // The box starts inverted, so the first inked pixel sets all four sides, and x1 still at -1
  // afterwards means nothing was inked.
  int x0 = m.w, y0 = m.h, x1 = -1, y1 = -1;
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x)
      if (m.at(x, y) > 0.0f) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
  if (x1 < 0) return Mask(1, 1);
  // Both corners are inclusive, hence the + 1: ink from column 3 to 7 gives a width of 5.
  Mask out(x1 - x0 + 1, y1 - y0 + 1);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) out.at(x - x0, y - y0) = m.at(x, y);
  return out;
}

}  // namespace pictures

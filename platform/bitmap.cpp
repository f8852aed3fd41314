#include "platform/bitmap.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/fonts.h"

namespace platform {

namespace {

SDL_Surface* NewSurface(int w, int h) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) throw Exception(std::string("Out of memory for a bitmap: ") + SDL_GetError());
  SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
  return s;
}

std::uint32_t Argb(TColor c) {
  return 0xFF000000u | static_cast<std::uint32_t>(c.r) << 16 |
         static_cast<std::uint32_t>(c.g) << 8 | c.b;
}

}  // namespace

int PointsToPixels(int points) {
  return (points * 96 + 36) / 72;
}

TBitmap::TBitmap() : canvas_(this) {}

TBitmap::~TBitmap() {
  if (surface_) SDL_FreeSurface(surface_);
}

int TBitmap::Width() const {
  return surface_ ? surface_->w : 0;
}
int TBitmap::Height() const {
  return surface_ ? surface_->h : 0;
}

void TBitmap::SetWidth(int w) {
  Resize(w, pendingHeight_);
}
void TBitmap::SetHeight(int h) {
  Resize(pendingWidth_, h);
}

void TBitmap::Resize(int w, int h) {
  pendingWidth_ = w, pendingHeight_ = h;
  if (surface_ && surface_->w == w && surface_->h == h) return;
  SDL_Surface* fresh = nullptr;
  if (w > 0 && h > 0) {
    fresh = NewSurface(w, h);
    SDL_FillRect(fresh, nullptr, 0xFFFFFFFFu);
    if (surface_) SDL_BlitSurface(surface_, nullptr, fresh, nullptr);
  }
  if (surface_) SDL_FreeSurface(surface_);
  surface_ = fresh;
}

void TBitmap::LoadFromFile(const std::string& path) {
  {
    std::ifstream probe(path, std::ios::binary);
    if (!probe) {
      throw EFOpenError("Cannot open file \"" + path + "\". " + std::strerror(errno));
    }
  }
  SDL_Surface* loaded = SDL_LoadBMP(path.c_str());
  if (!loaded) {
    throw EFOpenError("Cannot read the picture \"" + path + "\": " + SDL_GetError());
  }
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (!converted) {
    throw EFOpenError("Cannot read the picture \"" + path + "\": " + SDL_GetError());
  }
  SDL_SetSurfaceBlendMode(converted, SDL_BLENDMODE_NONE);
  // Pictures are opaque, whatever the file says about alpha.
  SDL_LockSurface(converted);
  for (int y = 0; y < converted->h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(converted->pixels) +
                                                 y * converted->pitch);
    for (int x = 0; x < converted->w; ++x) row[x] |= 0xFF000000u;
  }
  SDL_UnlockSurface(converted);
  if (surface_) SDL_FreeSurface(surface_);
  surface_ = converted;
  pendingWidth_ = surface_->w, pendingHeight_ = surface_->h;
}

void TBitmap::SaveToFile(const std::string& path) const {
  if (!surface_ || SDL_SaveBMP(surface_, path.c_str()) != 0) {
    throw EFOpenError("Cannot create file \"" + path + "\"");
  }
}

int TCanvas::TextWidth(const AnsiString& text) {
  return TextWidthPixels(Font.FixedPitch, PointsToPixels(Font.Size), ToUtf8(text));
}

int TCanvas::TextHeight(const AnsiString& /*text*/) {
  return TTF_FontHeight(FontFor(Font.FixedPitch, PointsToPixels(Font.Size)));
}

void TCanvas::TextOut(int x, int y, const AnsiString& text) {
  SDL_Surface* dst = owner_->Surface();
  if (!dst) return;
  int pixels = PointsToPixels(Font.Size);
  std::string utf8 = ToUtf8(text);
  if (Brush.Style == bsSolid) {
    int w = TextWidthPixels(Font.FixedPitch, pixels, utf8);
    FillRect({x, y, x + w, y + TTF_FontHeight(FontFor(Font.FixedPitch, pixels))});
  }
  SDL_Surface* rendered = RenderedText(Font.FixedPitch, pixels, Font.Color, utf8);
  if (!rendered) return;
  SDL_Rect at{x, y, rendered->w, rendered->h};
  SDL_BlitSurface(rendered, nullptr, dst, &at);
}

void TCanvas::FillRect(const TRect& r) {
  SDL_Surface* dst = owner_->Surface();
  if (!dst || r.Right <= r.Left || r.Bottom <= r.Top) return;
  // Plain stores, so the filled frame stays in the cache for the drawing that follows.
  const int left = std::max(r.Left, 0), right = std::min(r.Right, dst->w);
  const int top = std::max(r.Top, 0), bottom = std::min(r.Bottom, dst->h);
  if (right <= left || bottom <= top) return;
  const std::uint32_t colour = Argb(Brush.Color);
  for (int y = top; y < bottom; ++y) {
    auto* row =
        reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(dst->pixels) + y * dst->pitch);
    std::fill(row + left, row + right, colour);
  }
}

TColor TCanvas::Pixel(int x, int y) const {
  SDL_Surface* s = owner_->Surface();
  if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return clBlack;
  std::uint32_t p = *reinterpret_cast<const std::uint32_t*>(
      static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch + x * 4);
  return TColor{static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                static_cast<std::uint8_t>(p)};
}

void TCanvas::SetPixel(int x, int y, TColor c) {
  SDL_Surface* s = owner_->Surface();
  if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return;
  *reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch + x * 4) =
      Argb(c);
}

void BitBlt(TCanvas& dst, int x, int y, int w, int h, TCanvas& src, int sx, int sy) {
  SDL_Surface* d = dst.Bitmap().Surface();
  SDL_Surface* s = src.Bitmap().Surface();
  if (!d || !s || w <= 0 || h <= 0) return;
  // Clip to the source, then to the target, moving the other rectangle with each cut.
  if (sx < 0) x -= sx, w += sx, sx = 0;
  if (sy < 0) y -= sy, h += sy, sy = 0;
  w = std::min(w, s->w - sx);
  h = std::min(h, s->h - sy);
  if (x < 0) sx -= x, w += x, x = 0;
  if (y < 0) sy -= y, h += y, y = 0;
  w = std::min(w, d->w - x);
  h = std::min(h, d->h - y);
  if (w <= 0 || h <= 0) return;
  // Both are opaque 32-bit surfaces of one format: plain row copies, which also leave the
  // rows in the cache for the copy to the screen that follows.
  const auto* from = static_cast<const std::uint8_t*>(s->pixels) + sy * s->pitch + sx * 4;
  auto* to = static_cast<std::uint8_t*>(d->pixels) + y * d->pitch + x * 4;
  for (int row = 0; row < h; ++row) {
    std::memmove(to + row * d->pitch, from + row * s->pitch, static_cast<std::size_t>(w) * 4);
  }
}

}  // namespace platform

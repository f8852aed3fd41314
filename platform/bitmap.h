// Bitmaps with drawing canvases. Real in every build: they are memory surfaces and need no
// video device, so tests read their pixels directly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/types.h"

namespace platform {

enum TBrushStyle { bsSolid, bsClear };

class TBitmap;
struct DecodedBmp;

class TCanvas {
 public:
  struct TBrush {
    TBrushStyle Style = bsSolid;
    TColor Color = clWhite;
  } Brush;
  struct TFont {
    int Size = 9;  // points, at 96 pixels per inch
    TColor Color = clBlack;
    bool FixedPitch = false;  // the name field's face; the game's canvases keep the default
  } Font;

  explicit TCanvas(TBitmap* owner) : owner_(owner) {}

  int TextWidth(const AnsiString& text);
  int TextHeight(const AnsiString& text);
  // Draws at the top-left of the text's cell; a solid brush fills that cell first.
  void TextOut(int x, int y, const AnsiString& text);
  // Fills with the brush colour; Right and Bottom exclusive.
  void FillRect(const TRect& r);
  TColor Pixel(int x, int y) const;
  void SetPixel(int x, int y, TColor c);

  TBitmap& Bitmap() { return *owner_; }

 private:
  TBitmap* owner_;
};

class TBitmap {
 public:
  TBitmap();
  ~TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Resizing keeps the pixels that still fit; new pixels are white.
  void SetWidth(int w);
  void SetHeight(int h);
  // Loads a BMP file whatever its extension, taking the file's own size.
  // Throws EFOpenError naming the path when the file is missing or not such a picture. Where
  // threads are to be had, only its headers are read here, giving its size, and its pixels
  // are decoded on a thread of their own. A file still on its way (see LateFiles) is read once
  // it is there; until then the bitmap keeps the size and pixels it had. Either way the
  // pixels are taken where the bitmap is first drawn from or onto, sized or asked for them.
  void LoadFromFile(const std::string& path);
  // Writes a BMP file (for tests and tools).
  void SaveToFile(const std::string& path) const;
  TCanvas& Canvas() { return canvas_; }

  // Opaque ARGB8888 pixels, rows packed (the stride is Width()); nullptr while empty.
  std::uint32_t* Pixels() {
    if (decoding_ || !latePath_.empty()) Arrive();
    return Made();
  }
  const std::uint32_t* Pixels() const { return const_cast<TBitmap*>(this)->Pixels(); }

 private:
  friend class TCanvas;
  friend void BitBlt(TCanvas&, int, int, int, int, TCanvas&, int, int);
  void Read(const std::string& path);
  void Adopt(DecodedBmp& picture);
  // Reads a late file now, once it is there.
  void Arrive();
  void Resize(int w, int h);
  std::string latePath_;  // a file still to read, or empty
  struct Decoding;
  std::unique_ptr<Decoding> decoding_;  // a file checked, its pixels still being decoded
  // A bitmap sized but not yet touched is all white: its memory is filled at first use, so
  // one that is loaded over, or drawn on only later, costs nothing at start-up.
  std::uint32_t* Made() const {
    if (blank_) MakeWhite();
    return pixels_.empty() ? nullptr : pixels_.data();
  }
  void MakeWhite() const;
  mutable std::vector<std::uint32_t> pixels_;
  mutable bool blank_ = false;
  int width_ = 0, height_ = 0;
  int pendingWidth_ = 0, pendingHeight_ = 0;
  TCanvas canvas_;
};

// Copies w by h pixels from (sx, sy) of src to (x, y) of dst, clipped to both; no blending.
void BitBlt(TCanvas& dst, int x, int y, int w, int h, TCanvas& src, int sx, int sy);

// Switches pixel work off and on (on at start): while off, filling, copying and drawing text
// leave the pixels alone, bitmaps sized or loaded get their size but no pixels, and nothing
// else changes. For replaying games where nobody looks.
void SetDrawing(bool on);
bool Drawing();

// Pixel height of a font of the given point size at 96 pixels per inch.
int PointsToPixels(int points);

}  // namespace platform

#include "platform/bitmap.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/bmp.h"
#include "platform/context.h"
#include "platform/files.h"
#include "platform/fonts.h"
#include "platform/messages.h"

namespace platform {

namespace {

// Far past any picture the game shows (640x480 at 24 bits is 0.9 MB).
constexpr std::streamoff kMaxPictureBytes = std::streamoff{64} << 20;

std::uint32_t Argb(TColor c) {
  return 0xFF000000u | static_cast<std::uint32_t>(c.r) << 16 |
         static_cast<std::uint32_t>(c.g) << 8 | c.b;
}

// Reads and decodes a picture file; on failure, the message LoadFromFile throws.
std::string ReadPicture(const std::string& path, DecodedBmp& picture, bool pixels) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return "Cannot open file \"" + path + "\". " + std::strerror(errno);
  // Read whole in one call, bounded: the game's pictures are under a megabyte.
  const std::streamoff size = in.tellg();
  std::string bytes;
  std::string why;
  if (size < 0) {
    why = "read error";
  } else if (size > kMaxPictureBytes) {
    why = "larger than " + std::to_string(kMaxPictureBytes >> 20) + " MiB";
  } else {
    bytes.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    if (size > 0 && !in.read(&bytes[0], size)) why = "read error";
  }
  if (!why.empty() || !DecodeBmp(bytes, picture, why, pixels)) {
    return "Cannot read the picture \"" + path + "\": " + (why.empty() ? "read error" : why);
  }
  return {};
}

#ifndef __EMSCRIPTEN__
// Only a file's first bytes are read to check it: its headers lie well inside them.
constexpr std::size_t kCheckedBytes = 64 << 10;

// Checks a picture file's headers, and gives its size, without reading its pixels; on
// failure, the message LoadFromFile throws, as a whole read would give.
std::string CheckPicture(const std::string& path, DecodedBmp& picture) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return "Cannot open file \"" + path + "\". " + std::strerror(errno);
  const std::streamoff size = in.tellg();
  if (size < 0 || size > kMaxPictureBytes) return ReadPicture(path, picture, false);
  std::string head(static_cast<std::size_t>(std::min<std::streamoff>(size, kCheckedBytes)), '\0');
  in.seekg(0);
  std::string why;
  if (!head.empty() && !in.read(&head[0], static_cast<std::streamsize>(head.size()))) {
    why = "read error";
  } else if (CheckBmp(head, static_cast<std::uint64_t>(size), picture, why)) {
    return {};
  }
  // Headers past the first bytes, or a file that changed meanwhile: the whole file decides.
  if (head.size() < static_cast<std::size_t>(size)) return ReadPicture(path, picture, false);
  return "Cannot read the picture \"" + path + "\": " + why;
}
#endif

}  // namespace

// A picture checked but not yet decoded. Decodings wait until a picture is first wanted (at
// start-up, for the window's first frame, after it shows); then the others waiting start on
// threads of their own, and the one wanted is read where it is wanted.
struct TBitmap::Decoding {
  explicit Decoding(std::string file);
  ~Decoding();  // one started is waited for
  // Takes this decoding off the waiting list and starts the others there.
  void StartOthers();
  static std::mutex waitingLock;
  static std::vector<Decoding*>& Waiting();
  std::string path;
  bool started = false;
  std::future<std::pair<std::string, DecodedBmp>> result;  // the error, or the picture
};

std::mutex TBitmap::Decoding::waitingLock;
std::vector<TBitmap::Decoding*>& TBitmap::Decoding::Waiting() {
  static auto& waiting = *new std::vector<Decoding*>;
  return waiting;
}

TBitmap::Decoding::Decoding(std::string file) : path(std::move(file)) {
  std::lock_guard<std::mutex> hold(waitingLock);
  Waiting().push_back(this);
}

TBitmap::Decoding::~Decoding() {
  std::lock_guard<std::mutex> hold(waitingLock);
  auto& waiting = Waiting();
  waiting.erase(std::remove(waiting.begin(), waiting.end(), this), waiting.end());
}

void TBitmap::Decoding::StartOthers() {
  std::lock_guard<std::mutex> hold(waitingLock);
  std::vector<Decoding*> others;
  others.swap(Waiting());
#ifndef __EMSCRIPTEN__  // the page's program has one thread, and never decodes beside
  for (Decoding* d : others) {
    if (d == this) continue;
    try {
      d->result = std::async(std::launch::async, [path = d->path] {
        std::pair<std::string, DecodedBmp> read;
        try {
          read.first = ReadPicture(path, read.second, true);
        } catch (const std::exception& e) {
          read.first = e.what();
        }
        return read;
      });
      d->started = true;
    } catch (const std::system_error&) {
      // No thread to be had: read where it is wanted.
    }
  }
#endif
}

void SetDrawing(bool on) {
  Current().drawing = on;
}

bool Drawing() {
  return Current().drawing;
}

int PointsToPixels(int points) {
  return (points * 96 + 36) / 72;
}

TBitmap::TBitmap() : canvas_(this) {}

// Waits for a decoding still running rather than pull its memory away.
TBitmap::~TBitmap() = default;

void TBitmap::SetWidth(int w) {
  Arrive();
  Resize(w, pendingHeight_);
}
void TBitmap::SetHeight(int h) {
  Arrive();
  Resize(pendingWidth_, h);
}

void TBitmap::Resize(int w, int h) {
  pendingWidth_ = w, pendingHeight_ = h;
  if (w <= 0 || h <= 0) w = h = 0;
  if (width_ == w && height_ == h) return;
  if (!Drawing() || pixels_.empty()) {
    // Nothing will be drawn: a size without pixels. Nothing drawn yet: white all over, made
    // when first used.
    pixels_.clear();
    pixels_.shrink_to_fit();
    width_ = w, height_ = h;
    blank_ = Drawing() && w > 0;
    return;
  }
  std::vector<std::uint32_t> fresh(static_cast<std::size_t>(w) * h, 0xFFFFFFFFu);
  const int keepW = std::min(w, width_), keepH = std::min(h, height_);
  for (int y = 0; y < keepH; ++y) {
    std::copy_n(pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_, keepW,
                fresh.begin() + static_cast<std::ptrdiff_t>(y) * w);
  }
  pixels_.swap(fresh);
  width_ = w, height_ = h;
}

void TBitmap::MakeWhite() const {
  pixels_.assign(static_cast<std::size_t>(width_) * height_, 0xFFFFFFFFu);
  blank_ = false;
}

void TBitmap::LoadFromFile(const std::string& path) {
  decoding_.reset();
  if (!Current().pictures) return latePath_.clear();
  LateFiles* late = Late();
  if (Drawing() && late && late->Pending(path)) {
    latePath_ = path;
    return;
  }
  latePath_.clear();
#ifndef __EMSCRIPTEN__
  if (Drawing()) {
    // A bad file is reported here, as by a whole read; its pixels, most of the work, wait
    // until a picture is first wanted (see Decoding).
    DecodedBmp header;
    const std::string error = CheckPicture(path, header);
    if (!error.empty()) throw EFOpenError(error, messages::PictureUnreadable(path));
    Adopt(header);  // its size now, its pixels when it is first used
    decoding_ = std::make_unique<Decoding>(path);
    return;
  }
#endif
  Read(path);
}

void TBitmap::Arrive() {
  if (decoding_) {
    const std::unique_ptr<Decoding> decoding = std::move(decoding_);
    decoding->StartOthers();
    if (!decoding->started) return Read(decoding->path);
    auto read = decoding->result.get();
    // Changed since its check: read once more, and report what stands there now.
    if (!read.first.empty()) return Read(decoding->path);
    return Adopt(read.second);
  }
  if (latePath_.empty()) return;
  const std::string path = std::move(latePath_);
  latePath_.clear();
  if (LateFiles* late = Late()) late->Await(path);
  Read(path);
}

void TBitmap::Read(const std::string& path) {
  DecodedBmp picture;
  const std::string error = ReadPicture(path, picture, Drawing());
  if (!error.empty()) throw EFOpenError(error, messages::PictureUnreadable(path));
  Adopt(picture);
}

void TBitmap::Adopt(DecodedBmp& picture) {
  pixels_.swap(picture.pixels);
  blank_ = false;
  width_ = pendingWidth_ = picture.width;
  height_ = pendingHeight_ = picture.height;
}

void TBitmap::SaveToFile(const std::string& path) const {
  const std::uint32_t* pixels = Pixels();  // a picture still arriving, first
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (width_ > 0 && out) {
    std::string bytes = EncodeBmp24(width_, height_, pixels);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
  }
  if (width_ <= 0 || !out) throw EFOpenError("Cannot create file \"" + path + "\"");
}

int TCanvas::TextWidth(const AnsiString& text) {
  return Os().Fonts().TextWidth(Font.FixedPitch, PointsToPixels(Font.Size), ToUtf8(text));
}

int TCanvas::TextHeight(const AnsiString& /*text*/) {
  return Os().Fonts().LineHeight(Font.FixedPitch, PointsToPixels(Font.Size));
}

void TCanvas::TextOut(int x, int y, const AnsiString& text) {
  owner_->Arrive();
  if (!Drawing() || !owner_->Pixels()) return;
  FontEngine& fonts = Os().Fonts();
  int pixels = PointsToPixels(Font.Size);
  std::string utf8 = ToUtf8(text);
  if (Brush.Style == bsSolid) {
    int w = fonts.TextWidth(Font.FixedPitch, pixels, utf8);
    FillRect({x, y, x + w, y + fonts.LineHeight(Font.FixedPitch, pixels)});
  }
  if (!utf8.empty()) fonts.Draw(*owner_, x, y, Font.FixedPitch, pixels, Font.Color, utf8);
}

void TCanvas::FillRect(const TRect& r) {
  owner_->Arrive();
  std::uint32_t* pixels = owner_->Pixels();
  const int width = owner_->Width(), height = owner_->Height();
  if (!Drawing() || !pixels || r.Right <= r.Left || r.Bottom <= r.Top) return;
  const int left = std::max(r.Left, 0), right = std::min(r.Right, width);
  const int top = std::max(r.Top, 0), bottom = std::min(r.Bottom, height);
  if (right <= left || bottom <= top) return;
  const std::uint32_t colour = Argb(Brush.Color);
  for (int y = top; y < bottom; ++y) {
    std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * width;
    std::fill(row + left, row + right, colour);
  }
}

TColor TCanvas::Pixel(int x, int y) const {
  owner_->Arrive();
  const std::uint32_t* pixels = owner_->Pixels();
  if (!pixels || x < 0 || y < 0 || x >= owner_->Width() || y >= owner_->Height()) return clBlack;
  std::uint32_t p = pixels[static_cast<std::ptrdiff_t>(y) * owner_->Width() + x];
  return TColor{static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                static_cast<std::uint8_t>(p)};
}

void TCanvas::SetPixel(int x, int y, TColor c) {
  owner_->Arrive();
  std::uint32_t* pixels = owner_->Pixels();
  if (!Drawing() || !pixels || x < 0 || y < 0 || x >= owner_->Width() || y >= owner_->Height())
    return;
  pixels[static_cast<std::ptrdiff_t>(y) * owner_->Width() + x] = Argb(c);
}

void BitBlt(TCanvas& dst, int x, int y, int w, int h, TCanvas& src, int sx, int sy) {
  TBitmap& d = dst.Bitmap();
  const TBitmap& s = src.Bitmap();
  d.Arrive();
  src.Bitmap().Arrive();
  if (!Drawing() || !d.Pixels() || !s.Pixels() || w <= 0 || h <= 0) return;
  // Clip to the source, then to the target, moving the other rectangle with each cut.
  if (sx < 0) x -= sx, w += sx, sx = 0;
  if (sy < 0) y -= sy, h += sy, sy = 0;
  w = std::min(w, s.Width() - sx);
  h = std::min(h, s.Height() - sy);
  if (x < 0) sx -= x, w += x, x = 0;
  if (y < 0) sy -= y, h += y, y = 0;
  w = std::min(w, d.Width() - x);
  h = std::min(h, d.Height() - y);
  if (w <= 0 || h <= 0) return;
  // Plain row copies, which also leave the rows in the cache for the copy to the screen.
  const std::uint32_t* from = s.Pixels() + static_cast<std::ptrdiff_t>(sy) * s.Width() + sx;
  std::uint32_t* to = d.Pixels() + static_cast<std::ptrdiff_t>(y) * d.Width() + x;
  for (int row = 0; row < h; ++row) {
    std::memmove(to + static_cast<std::ptrdiff_t>(row) * d.Width(),
                 from + static_cast<std::ptrdiff_t>(row) * s.Width(),
                 static_cast<std::size_t>(w) * 4);
  }
}

}  // namespace platform

// The operating-system services on SDL2: one window drawn through its plain window surface,
// the input queue, a virtual display-mode switch, sound through SDL2_mixer.
#include "platform/sdl/backend.h"

#include <SDL.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/bitmap.h"
#include "platform/files.h"
#include "platform/fonts.h"
#include "platform/scaler.h"
#include "platform/sdl/audio.h"
#include "platform/sdl/frame.h"
#include "platform/sdl/geometry.h"
#include "platform/types.h"

namespace platform {

namespace {

constexpr int kSwitchedW = 640, kSwitchedH = 480;
// Pixels of one grid cell of the picture: scales are kept to whole pixels per cell.
constexpr int kPictureCell = 40;
constexpr int kMaxRects = 8;  // rectangles per update of the window surface
// How often a wait that handles no input answers the window system: well within a frame.
constexpr Uint32 kAnswerEveryMs = 10;
// How long start-up waits for the window manager to say what frame it will draw: one still
// starting (as at login, or on a busy machine) answers late, and only a broken one never.
constexpr unsigned kFrameAnswerMs = 2000;

// The event type of a request to raise the window (0 until a backend registered it).
std::atomic<Uint32> raiseEvent{0};

class SdlBackend : public Backend, public Window {
 public:
  SdlBackend() {
    // Fontconfig's set-up takes about as long as the window's: the two side by side.
    PrepareTtfFaces();
    // Plain X11 shared-memory images: without a GPU an OpenGL-backed surface costs about
    // seven times as much processor time per frame. Set as defaults, so the environment
    // can still choose otherwise.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A windowed game: let the compositor keep the desktop as it is.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Full screen must survive an error box taking the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // One close request per close, as a window event; SDL_QUIT then only comes from signals.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // A composition whole in one event: otherwise SDL cuts one of over 31 bytes (11 kana) into
    // pieces sent one after another, each looking like the whole, and the field shows the last.
    SDL_SetHint("SDL_IME_SUPPORT_EXTENDED_TEXT", "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      throw Exception(std::string("The display cannot be used: ") + SDL_GetError());
    }
    // SDL starts with text input on, which would open input-method windows at start.
    SDL_StopTextInput();
    // Files or text dragged onto the window mean nothing to the game.
    for (Uint32 type : {SDL_DROPFILE, SDL_DROPTEXT, SDL_DROPBEGIN, SDL_DROPCOMPLETE}) {
      SDL_EventState(type, SDL_DISABLE);
    }
    // The player may resize the window; the picture follows, enlarged evenly.
    window_ = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kSwitchedW,
                               kSwitchedH, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!window_) {
      std::string why = SDL_GetError();
      SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
      throw Exception("The window cannot be created: " + why);
    }
    if (raiseEvent.load() == 0) {
      const Uint32 type = SDL_RegisterEvents(1);
      if (type != static_cast<Uint32>(-1)) raiseEvent = type;
    }
    desktopScale_ = DesktopScale();
    winW_ = kSwitchedW * desktopScale_;
    winH_ = kSwitchedH * desktopScale_;
    SDL_SetWindowMinimumSize(window_, kSwitchedW, kSwitchedH);
    // Under a window manager the frame is asked for now, before the game centres the window:
    // once shown, the window is the player's to move.
    std::array<int, 4> frame{};
    if (sdl::AskFrameExtents(window_, frame, kFrameAnswerMs)) frame_ = frame;
    audio_ = sdl::Audio::Create();
  }

  SDL_Window* window() const { return window_; }

  ~SdlBackend() override {
    for (auto& pad : pads_) SDL_GameControllerClose(pad.second);
    if (padsReady_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_DestroyWindow(window_);
    audio_.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  std::uint32_t Ticks() override { return SDL_GetTicks(); }
  std::int64_t CalendarSeconds() override { return static_cast<std::int64_t>(std::time(nullptr)); }
  void Delay(std::uint32_t ms) override {
    Uint32 end = SDL_GetTicks() + ms;
    for (;;) {
      AnswerWindowSystem();
      Uint32 now = SDL_GetTicks();
      if (SDL_TICKS_PASSED(now, end)) return;
      SDL_Delay(std::min<Uint32>(end - now, kAnswerEveryMs));
    }
  }

  bool PollEvent(Event& ev) override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (Translate(e, ev)) return true;
    }
    return false;
  }

  void WaitEvent(std::uint32_t timeoutMs) override {
    int timeout =
        timeoutMs > static_cast<std::uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(timeoutMs);
    SDL_WaitEventTimeout(nullptr, timeout);
  }

  bool TakeMouseEvent(Event& ev) override {
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_MOUSEMOTION, SDL_MOUSEWHEEL) == 1) {
      if (e.type == SDL_MOUSEWHEEL) {
        ev = Event{};
        ev.type = Event::MouseWheel;
        return true;
      }
      if (Translate(e, ev)) return true;
    }
    return false;
  }

  bool CursorInClient(int& x, int& y) override {
    // The focus and the state follow the core pointer events; the global state does not
    // under XInput2 here.
    if (SDL_GetMouseFocus() != window_) return false;
    int wx = 0, wy = 0;
    SDL_GetMouseState(&wx, &wy);
    WindowToPicture(wx, wy, x, y);
    return true;
  }

  Window* OwnWindow() override { return this; }
  void SetCaption(const std::string& utf8) override { SDL_SetWindowTitle(window_, utf8.c_str()); }

  void SetIcon(int w, int h, const unsigned char* rgba) override {
    if (!rgba || w <= 0 || h <= 0) return;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(rgba), w, h,
                                                           32, w * 4, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
  }

  // While switched, geometry is the game's idea of a window on a 640 by 480 screen; the real
  // window keeps covering the display and the picture goes where that idea puts it.
  void SetBordered(bool bordered) override {
    bordered_ = bordered;
    geometryChanged_ = true;
    if (!switched_) SDL_SetWindowBordered(window_, bordered ? SDL_TRUE : SDL_FALSE);
    repaintAll_ = true;
  }

  void SetAlwaysOnTop(bool onTop) override {
    SDL_SetWindowAlwaysOnTop(window_, onTop ? SDL_TRUE : SDL_FALSE);
  }

  void SetClientSize(int w, int h) override {
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    geometryChanged_ = true;
    clientW_ = w;
    clientH_ = h;
    if (!switched_) {
      winW_ = w * desktopScale_;
      winH_ = h * desktopScale_;
      // Back from full screen, the window the player had made larger comes back as it was.
      if (w == kSwitchedW && h == kSwitchedH && restoreW_ > winW_ && restoreH_ > winH_) {
        winW_ = restoreW_;
        winH_ = restoreH_;
      }
      SDL_SetWindowMinimumSize(window_, w, h);
      SDL_SetWindowSize(window_, winW_, winH_);
    }
    repaintAll_ = true;
  }

  void SetPosition(int left, int top) override {
    geometryChanged_ = true;
    left_ = left;
    top_ = top;
    if (switched_) {
      repaintAll_ = true;
      return;
    }
    PlaceFrame(left, top);
  }

  void FrameExtents(int& left, int& top, int& right, int& bottom) override {
    left = top = right = bottom = 0;
    if (!bordered_) return;
    if (!switched_) {
      int t = 0, l = 0, b = 0, r = 0;
      // Zero without a window manager. A manager may not have framed the window yet (hidden,
      // or just given its border back): then the last frame it drew is the best guess.
      if (SDL_GetWindowBordersSize(window_, &t, &l, &b, &r) == 0 && (t | l | b | r) != 0) {
        frame_ = {l, t, r, b};
      }
    }
    left = frame_[0];
    top = frame_[1];
    right = frame_[2];
    bottom = frame_[3];
  }

  void ShowWindow() override {
    SDL_ShowWindow(window_);
    repaintAll_ = true;
    if (!padsAsked_) {
      // Game controllers, from SDL's own database of pads; a machine without them plays on.
      // Asked for once the window shows, which they would only hold back; pads already
      // plugged in arrive as events, as later ones do.
      padsAsked_ = true;
      padsReady_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    }
  }

  void Present(const TBitmap& picture) override {
    if (!picture.Pixels()) return;
    SDL_Surface* dst = SDL_GetWindowSurface(window_);
    if (!dst) return;
    // The picture's own pixels, seen as a surface for the copy.
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> view(
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(picture.Pixels()),
                                           picture.Width(), picture.Height(), 32,
                                           picture.Width() * 4, SDL_PIXELFORMAT_ARGB8888),
        SDL_FreeSurface);
    SDL_Surface* src = view.get();
    if (!src) return;
    if (dst != lastSurface_ || dst->w != lastW_ || dst->h != lastH_) {
      lastSurface_ = dst;
      lastW_ = dst->w;
      lastH_ = dst->h;
      repaintAll_ = true;
    }
    bool whole = repaintAll_;
    repaintAll_ = false;
    scaling::Fit fit = PictureFit();
    const scaling::Box dest = fit.box;
    bool scaled = fit.num != fit.cell || dest.w != src->w || dest.h != src->h;
    if (whole &&
        (dest.x > 0 || dest.y > 0 || dest.x + dest.w < dst->w || dest.y + dest.h < dst->h)) {
      SDL_FillRect(dst, nullptr, SDL_MapRGB(dst->format, 0, 0, 0));
    }
    if (whole) scaler_.Invalidate();
    SDL_Rect rects[kMaxRects];
    int nRects = 0;
    if (SamePixels(src, dst)) {
      const auto* in = static_cast<const std::uint32_t*>(src->pixels);
      auto* out = static_cast<std::uint32_t*>(dst->pixels);
      int inPitch = src->pitch / 4, outPitch = dst->pitch / 4;
      bool inside =
          dest.x >= 0 && dest.y >= 0 && dest.x + dest.w <= dst->w && dest.y + dest.h <= dst->h;
      if (scaled && inside) {
        scaler_.Prepare(src->w, src->h, fit.num, fit.cell);
        if (scaler_.OutWidth() == dest.w && scaler_.OutHeight() == dest.h) {
          const auto& spans = scaler_.Scale(
              in, inPitch, out + static_cast<std::ptrdiff_t>(dest.y) * outPitch + dest.x, outPitch);
          nRects = SpansToRects(spans, dest, rects);
          if (nRects == 0 && !whole) return;  // nothing changed
        } else {
          sdl::ScaleNearest(in, inPitch, src->w, src->h, out, outPitch, dst->w, dst->h, dest);
        }
      } else if (scaled) {
        sdl::ScaleNearest(in, inPitch, src->w, src->h, out, outPitch, dst->w, dst->h, dest);
      } else {
        CopyRows(in, inPitch, src->w, src->h, out, outPitch, dst->w, dst->h, dest.x, dest.y);
      }
    } else {
      // Some other window format: let SDL convert, with no blending on the way.
      SDL_BlendMode mode;
      SDL_GetSurfaceBlendMode(src, &mode);
      SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
      SDL_Rect r{dest.x, dest.y, dest.w, dest.h};
      if (scaled) {
        SDL_BlitScaled(src, nullptr, dst, &r);
      } else {
        SDL_BlitSurface(src, nullptr, dst, &r);
      }
      SDL_SetSurfaceBlendMode(src, mode);
    }
    if (whole) {
      SDL_UpdateWindowSurface(window_);
      return;
    }
    if (nRects == 0) {
      SDL_Rect& r = rects[0];
      r.x = std::max(dest.x, 0);
      r.y = std::max(dest.y, 0);
      r.w = std::min(dest.x + dest.w, dst->w) - r.x;
      r.h = std::min(dest.y + dest.h, dst->h) - r.y;
      if (r.w > 0 && r.h > 0) nRects = 1;
    }
    if (nRects > 0) SDL_UpdateWindowSurfaceRects(window_, rects, nRects);
  }

  void StartTextInput(int x, int y, int w, int h) override {
    scaling::Fit fit = PictureFit();
    fit.box = scaling::MapBox(fit, {x, y, w, h});
    SDL_Rect r{fit.box.x, fit.box.y, fit.box.w, fit.box.h};
    SDL_SetTextInputRect(&r);
    if (!SDL_IsTextInputActive()) {
      SDL_StartTextInput();
      SDL_SetTextInputRect(&r);  // some input methods take the spot only once active
    }
  }

  void StopTextInput() override { SDL_StopTextInput(); }

  bool SetClipboardText(const std::string& utf8) override {
    return SDL_SetClipboardText(utf8.c_str()) == 0;
  }

  std::string ClipboardText() override {
    char* text = SDL_GetClipboardText();
    std::string result = text ? text : "";
    SDL_free(text);
    return result;
  }

  void ScreenSize(int& w, int& h) override {
    if (switched_) {
      w = kSwitchedW;
      h = kSwitchedH;
      return;
    }
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode(0, &m) == 0) {
      w = m.w;
      h = m.h;
    } else {
      w = kSwitchedW;
      h = kSwitchedH;
    }
  }

  int BitsPerPixel() override {
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode(0, &m) != 0 || m.format == SDL_PIXELFORMAT_UNKNOWN) return 32;
    // What the bytes of a pixel hold, as the old platform counts: 32 for 24-bit colour in 4
    // bytes, 16 for 15-bit colour.
    return SDL_BYTESPERPIXEL(m.format) * 8;
  }

  // The mode in force: 640 by 480 while switched, as the old platform reports it.
  bool CurrentMode(DisplayMode& mode) override {
    ScreenSize(mode.width, mode.height);
    mode.bitsPerPixel = BitsPerPixel();
    return true;
  }

  bool SwitchMode(const DisplayMode& mode) override {
    if (mode.width != kSwitchedW || mode.height != kSwitchedH) return false;
    if (mode.bitsPerPixel != 0 && mode.bitsPerPixel != BitsPerPixel()) return false;
    if (switched_) return true;
    SDL_Rect display;
    if (SDL_GetDisplayBounds(0, &display) != 0) return false;
    if (display.w < kSwitchedW || display.h < kSwitchedH) return false;
    restoreLeft_ = left_;
    restoreTop_ = top_;
    SDL_GetWindowSize(window_, &restoreW_, &restoreH_);
    switched_ = true;
    geometryChanged_ = true;
    // Without a window manager (a bare X server) nothing would size a full-screen window, so
    // the window itself covers the display; a manager is asked for full screen as well.
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, display.x, display.y);
    SDL_SetWindowSize(window_, display.w, display.h);
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    repaintAll_ = true;
    return true;
  }

  bool RestoreMode() override {
    if (!switched_) return true;
    switched_ = false;
    SDL_SetWindowFullscreen(window_, 0);
    bordered_ = true;
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SetClientSize(kSwitchedW, kSwitchedH);
    left_ = restoreLeft_;
    top_ = restoreTop_;
    PlaceFrame(left_, top_);
    repaintAll_ = true;
    return true;
  }

  void ShowError(const std::string& titleUtf8, const std::string& messageUtf8) override {
    SDL_Window* parent = (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) ? window_ : nullptr;
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, titleUtf8.c_str(), messageUtf8.c_str(),
                                 parent) != 0) {
      std::fprintf(stderr, "%s: %s\n", titleUtf8.c_str(), messageUtf8.c_str());
    }
  }

  bool PlayWave(const std::string& name, const unsigned char* data, std::size_t size,
                bool sync) override {
    Uint32 answered = SDL_GetTicks();
    return audio_->PlayWave(name, data, size, sync, [this, &answered] {
      if (!SDL_TICKS_PASSED(SDL_GetTicks(), answered + kAnswerEveryMs)) return;
      answered = SDL_GetTicks();
      AnswerWindowSystem();
    });
  }

  std::unique_ptr<MidiDevice> CreateMidiDevice() override { return audio_->CreateMidiDevice(); }

  FontEngine& Fonts() override { return TtfFonts(); }
  FileStore& Files() override { return *files_; }

  std::string ProgramPath() override {
    std::string path = RunningProgramFile();
    if (!path.empty()) return path;
    if (char* base = SDL_GetBasePath()) {
      path = base;
      SDL_free(base);
    }
    return path + program_invocation_short_name;
  }

 private:
  std::unique_ptr<FileStore> files_ = CreatePosixFiles();
  // Inside a wait that handles no input: SDL's reading of the display answers the window
  // manager's pings itself; an exposed window gets its last picture again at once. Everything
  // else, input above all, stays queued in order for when the game handles input again.
  void AnswerWindowSystem() {
    SDL_PumpEvents();
    bool exposed = false;
    SDL_FilterEvents(
        [](void* flag, SDL_Event* e) -> int {
          if (e->type != SDL_WINDOWEVENT || e->window.event != SDL_WINDOWEVENT_EXPOSED) return 1;
          *static_cast<bool*>(flag) = true;
          return 0;
        },
        &exposed);
    if (!exposed) return;
    // The window surface still holds the last picture; a surface SDL must make anew (the
    // size changed) waits for the next Present.
    SDL_Surface* shown = SDL_GetWindowSurface(window_);
    if (shown && shown == lastSurface_ && shown->w == lastW_ && shown->h == lastH_) {
      SDL_UpdateWindowSurface(window_);
    }
    repaintAll_ = true;
  }

  // SDL places the client area: it moves the window to the position less the frame it knows
  // of, and the window manager puts the frame's corner there. Adding the same frame, even
  // one SDL has not caught up with yet (just after the border changed), puts the frame's
  // corner where the game wants it.
  // On a scaled desktop the window is larger than the game's idea of it: it grows about
  // the same centre, so a centred window stays centred as a whole.
  void PlaceFrame(int left, int top) {
    int t = 0, l = 0, b = 0, r = 0;
    if (SDL_GetWindowBordersSize(window_, &t, &l, &b, &r) != 0) t = l = 0;
    left -= (winW_ - clientW_) / 2;
    top -= (winH_ - clientH_) / 2;
    SDL_SetWindowPosition(window_, left + l, top + t);
  }

  // The desktop's scale, at most what lets the scaled window fit on the display.
  int DesktopScale() const {
    int scale = sdl::DesktopScaleOf(window_);
    SDL_Rect display;
    if (scale > 1 && SDL_GetDisplayBounds(0, &display) == 0) {
      scale =
          std::min(scale, std::max(1, std::min(display.w / kSwitchedW, display.h / kSwitchedH)));
    }
    return scale;
  }

  static bool SamePixels(const SDL_Surface* src, const SDL_Surface* dst) {
    const SDL_PixelFormat* a = src->format;
    const SDL_PixelFormat* b = dst->format;
    return a->BytesPerPixel == 4 && b->BytesPerPixel == 4 && a->Rmask == b->Rmask &&
           a->Gmask == b->Gmask && a->Bmask == b->Bmask && !SDL_MUSTLOCK(src) &&
           !SDL_MUSTLOCK(dst) && src->pitch % 4 == 0 && dst->pitch % 4 == 0;
  }

  static void CopyRows(const std::uint32_t* in, int inPitch, int w, int h, std::uint32_t* out,
                       int outPitch, int outW, int outH, int x, int y) {
    int n = std::min(w, outW - x), rows = std::min(h, outH - y);
    if (x < 0 || y < 0 || n <= 0) return;
    for (int row = 0; row < rows; ++row) {
      std::memcpy(out + static_cast<std::ptrdiff_t>(y + row) * outPitch + x,
                  in + static_cast<std::ptrdiff_t>(row) * inPitch, n * sizeof(std::uint32_t));
    }
  }

  // Where the picture lies on the window and at what scale. Switched, the 640 by 480 screen
  // fills the window evenly and the client sits on it where the game put it; otherwise the
  // client picture fills the window evenly (as it is, in a window of its own size).
  scaling::Fit PictureFit() const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (!switched_) return scaling::EvenFit(ww, wh, clientW_, clientH_, kPictureCell);
    scaling::Fit fit = scaling::EvenFit(ww, wh, kSwitchedW, kSwitchedH, kPictureCell);
    int frameL = bordered_ ? frame_[0] : 0, frameT = bordered_ ? frame_[1] : 0;
    fit.box = scaling::MapBox(fit, {left_ + frameL, top_ + frameT, clientW_, clientH_});
    return fit;
  }

  void WindowToPicture(int wx, int wy, int& x, int& y) const {
    scaling::UnmapPoint(PictureFit(), wx, wy, x, y);
  }

  // The rows the scaler rewrote, as a few rectangles of the window.
  static int SpansToRects(const std::vector<std::pair<int, int>>& spans, const scaling::Box& dest,
                          SDL_Rect* rects) {
    if (spans.empty()) return 0;
    if (spans.size() > static_cast<std::size_t>(kMaxRects)) {
      rects[0] = {dest.x, dest.y + spans.front().first, dest.w,
                  spans.back().second - spans.front().first};
      return 1;
    }
    int n = 0;
    for (const auto& span : spans) {
      rects[n++] = {dest.x, dest.y + span.first, dest.w, span.second - span.first};
    }
    return n;
  }

  static Key TranslateKey(const SDL_Keysym& k) {
    switch (k.sym) {
      case SDLK_RETURN:
      case SDLK_KP_ENTER:
        return Key::Return;
      case SDLK_BACKSPACE:
        return Key::Backspace;
      case SDLK_DELETE:
        return Key::Delete;
      case SDLK_LEFT:
        return Key::Left;
      case SDLK_RIGHT:
        return Key::Right;
      case SDLK_HOME:
        return Key::Home;
      case SDLK_END:
        return Key::End;
      case SDLK_ESCAPE:
        return Key::Escape;
      case SDLK_UP:
        return Key::Up;
      case SDLK_DOWN:
        return Key::Down;
      case SDLK_PAGEUP:
        return Key::PageUp;
      case SDLK_PAGEDOWN:
        return Key::PageDown;
      case SDLK_SPACE:
        return Key::Space;
      case SDLK_z:
        return (k.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) ? Key::Unknown : Key::Z;
      case SDLK_1:
      case SDLK_KP_1:
        return Key::Digit1;
      case SDLK_2:
      case SDLK_KP_2:
        return Key::Digit2;
      case SDLK_3:
      case SDLK_KP_3:
        return Key::Digit3;
      case SDLK_w:
        return (k.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) ? Key::Unknown : Key::W;
      case SDLK_s:
        return (k.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) ? Key::Unknown : Key::S;
      case SDLK_F1:
        return Key::F1;
      case SDLK_QUESTION:
        return Key::Question;
      case SDLK_SLASH:
        return (k.mod & KMOD_SHIFT) ? Key::Question : Key::Unknown;
      case SDLK_p:
        return (k.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) ? Key::Unknown : Key::P;
      case SDLK_l:
        return (k.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) ? Key::Unknown : Key::L;
      case SDLK_c:
        return (k.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) ? Key::Unknown : Key::C;
      case SDLK_r:
        return (k.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) ? Key::Unknown : Key::R;
      case SDLK_e:
        return (k.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) ? Key::Unknown : Key::E;
      case SDLK_d:
        return (k.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) ? Key::Unknown : Key::D;
      case SDLK_v:
        return (k.mod & KMOD_CTRL) ? Key::Paste : Key::Unknown;
      case SDLK_INSERT:
        return (k.mod & KMOD_SHIFT) ? Key::Paste : Key::Unknown;
      default:
        return Key::Unknown;
    }
  }

  static PadButton TranslatePadButton(std::uint8_t b) {
    switch (b) {
      case SDL_CONTROLLER_BUTTON_A:
        return PadButton::A;
      case SDL_CONTROLLER_BUTTON_B:
        return PadButton::B;
      case SDL_CONTROLLER_BUTTON_X:
        return PadButton::X;
      case SDL_CONTROLLER_BUTTON_Y:
        return PadButton::Y;
      case SDL_CONTROLLER_BUTTON_BACK:
        return PadButton::Back;
      case SDL_CONTROLLER_BUTTON_START:
        return PadButton::Start;
      case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        return PadButton::LeftShoulder;
      case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        return PadButton::RightShoulder;
      case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return PadButton::Up;
      case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return PadButton::Down;
      case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return PadButton::Left;
      case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return PadButton::Right;
      default:
        return PadButton::None;
    }
  }

  bool Translate(const SDL_Event& e, Event& ev) {
    ev = Event();
    if (e.type != 0 && e.type == raiseEvent.load()) {
      if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window_);
      SDL_RaiseWindow(window_);
      return false;
    }
    switch (e.type) {
      case SDL_QUIT:
        ev.type = Event::CloseRequest;
        return true;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            ev.type = Event::CloseRequest;
            return true;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            repaintAll_ = true;
            ev.type = Event::Expose;
            return true;
          default:
            return false;
        }
      case SDL_MOUSEMOTION: {
        // A window that moved or changed size under a pointer at rest (the screen toggle) is
        // no move of the player's: it must not take the keys' highlight away.
        int gx = 0, gy = 0;
        SDL_GetGlobalMouseState(&gx, &gy);
        const bool still = pointerKnown_ && gx == pointerX_ && gy == pointerY_;
        pointerKnown_ = true, pointerX_ = gx, pointerY_ = gy;
        if (still && geometryChanged_) return false;
        geometryChanged_ = false;
        ev.type = Event::MouseMove;
        WindowToPicture(e.motion.x, e.motion.y, ev.x, ev.y);
        return true;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        ev.type = e.type == SDL_MOUSEBUTTONDOWN ? Event::MouseDown : Event::MouseUp;
        ev.button = e.button.button;
        ev.clicks = e.button.clicks;
        WindowToPicture(e.button.x, e.button.y, ev.x, ev.y);
        return true;
      case SDL_KEYDOWN:
        // The full-screen key before the name field's keys: Alt+Return is not a Return.
        if (e.key.keysym.sym == SDLK_F11 ||
            ((e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) &&
             (e.key.keysym.mod & KMOD_ALT))) {
          if (e.key.repeat) return false;  // one switch per press
          ev.type = Event::ScreenKey;
          return true;
        }
        ev.key = TranslateKey(e.key.keysym);
        if (ev.key == Key::Unknown) return false;
        ev.type = Event::KeyDown;
        ev.repeat = e.key.repeat != 0;
        return true;
      case SDL_CONTROLLERDEVICEADDED: {
        // The index of a new pad; its events then carry the instance id.
        SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which);
        if (!pad) return false;
        SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
        if (pads_.count(id)) {
          SDL_GameControllerClose(pad);  // already open: found at start and announced again
          return false;
        }
        pads_[id] = pad;
        ev.type = Event::PadAdded;
        ev.device = id;
        return true;
      }
      case SDL_CONTROLLERDEVICEREMOVED: {
        auto it = pads_.find(e.cdevice.which);
        if (it == pads_.end()) return false;
        SDL_GameControllerClose(it->second);
        pads_.erase(it);
        ev.type = Event::PadRemoved;
        ev.device = e.cdevice.which;
        return true;
      }
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        ev.pad = TranslatePadButton(e.cbutton.button);
        if (ev.pad == PadButton::None) return false;
        ev.type = e.type == SDL_CONTROLLERBUTTONDOWN ? Event::PadDown : Event::PadUp;
        ev.device = e.cbutton.which;
        return true;
      case SDL_CONTROLLERAXISMOTION:
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
          ev.axis = PadAxis::LeftX;
        } else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
          ev.axis = PadAxis::LeftY;
        } else {
          return false;
        }
        ev.type = Event::PadMotion;
        ev.value = e.caxis.value;
        ev.device = e.caxis.which;
        return true;
      case SDL_TEXTINPUT:
        ev.type = Event::TextInput;
        ev.text = e.text.text;
        return true;
      case SDL_TEXTEDITING:
        ev.type = Event::TextEditing;
        ev.text = e.edit.text;
        ev.cursor = e.edit.start;
        return true;
      case SDL_DROPFILE:
      case SDL_DROPTEXT:
        SDL_free(e.drop.file);  // owned by whoever takes the event
        return false;
#if SDL_VERSION_ATLEAST(2, 0, 22)
      case SDL_TEXTEDITING_EXT:
        ev.type = Event::TextEditing;
        ev.text = e.editExt.text ? e.editExt.text : "";
        ev.cursor = e.editExt.start;
        SDL_free(e.editExt.text);
        return true;
#endif
      default:
        return false;
    }
  }

  SDL_Window* window_ = nullptr;
  std::shared_ptr<sdl::Audio> audio_;
  bool padsAsked_ = false, padsReady_ = false;
  std::map<SDL_JoystickID, SDL_GameController*> pads_;  // open pads by instance id

  // The window as the game set it (in the 640 by 480 screen while switched).
  bool bordered_ = true;
  int left_ = 0, top_ = 0, clientW_ = kSwitchedW, clientH_ = kSwitchedH;
  std::array<int, 4> frame_{};  // left, top, right, bottom, as last drawn by the manager

  int desktopScale_ = 1;  // the windowed picture's whole enlargement on this desktop
  int winW_ = kSwitchedW, winH_ = kSwitchedH;  // the window's size as last set here
  bool switched_ = false;
  int restoreLeft_ = 0, restoreTop_ = 0;
  int restoreW_ = 0, restoreH_ = 0;  // the window's size when full screen began
  // The pointer on the screen at the last motion, and whether the window moved since.
  bool pointerKnown_ = false, geometryChanged_ = false;
  int pointerX_ = 0, pointerY_ = 0;

  // The window surface is repainted whole (bars included) after anything that may have
  // spoilt it; otherwise only the picture goes to the server.
  bool repaintAll_ = true;
  SDL_Surface* lastSurface_ = nullptr;
  int lastW_ = 0, lastH_ = 0;
  scaling::Scaler scaler_;
};

}  // namespace

std::unique_ptr<Backend> CreateSdlBackend() {
  return std::make_unique<SdlBackend>();
}

void sdl::RaiseWindowSoon() {
  const Uint32 type = raiseEvent.load();
  if (type == 0) return;
  SDL_Event e;
  SDL_zero(e);
  e.type = type;
  SDL_PushEvent(&e);
}

SDL_Window* sdl::WindowOf(Backend& backend) {
  auto* b = dynamic_cast<SdlBackend*>(&backend);
  return b ? b->window() : nullptr;
}

}  // namespace platform

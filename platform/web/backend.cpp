// The operating-system services in a browser page: the picture on a <canvas>, input from the
// page's events, Web Audio, the Fullscreen API. The page's script (page.js) does the browser's
// side; waits sleep through ASYNCIFY so the page keeps running while the game blocks.
#include "platform/web/backend.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/bitmap.h"
#include "platform/files.h"
#include "platform/fonts.h"
#include "platform/scaler.h"

// The page's side of each call, in page.js.
EM_JS(void, mk_ended, (), { Mk.ended(); });
EM_JS(void, mk_status, (const char* text), { Mk.status(UTF8ToString(text)); });
EM_JS(void, mk_touch_targets, (const int* boxes, int count, int pitch, int columns, int rows), {
  Mk.touchTargets(Array.from(HEAP32.subarray(boxes >> 2, (boxes >> 2) + count)), pitch, columns,
                  rows);
});
EM_JS(void, mk_finished, (int difficulty, int stage, int score),
      { Mk.finished(difficulty, stage, score); });
EM_JS(void, mk_daily_finished, (const char* text), { Mk.dailyFinished(UTF8ToString(text)); });
EM_JS(void, mk_review_ready, (const char* json), { Mk.reviewReady(UTF8ToString(json)); });
EM_JS(void, mk_review_picture, (const char* name, int width, int height, const void* pixels), {
  Mk.reviewPicture(UTF8ToString(name), width, height,
                   HEAPU8.subarray(pixels, pixels + width * height * 4));
});
// The game's clock: stands still while the page is hidden.
EM_JS(double, mk_now, (), { return Mk.clock(); });
EM_JS(double, mk_real_now, (), { return performance.now(); });
// The picture's scale in 40ths of a pixel, for the device pixels of the canvas's box.
EM_JS(int, mk_scale, (), { return Mk.scale(); });
// Sleeps up to ms, or until the page queues an event.
EM_ASYNC_JS(void, mk_wait, (double ms), { await Mk.waitFor(ms); });
EM_JS(void, mk_codes, (const int* events, const int* keys), {
  var e = HEAP32.subarray(events >> 2, (events >> 2) + 9);
  var k = HEAP32.subarray(keys >> 2, (keys >> 2) + 26);
  var names = [
    "Enter",   "Backspace", "Delete", "ArrowLeft", "ArrowRight", "Home", "End", "Paste", "Escape",
    "ArrowUp", "ArrowDown", "PageUp", "PageDown",  " ",          "z",    "1",   "2",     "3",
    "F1",      "?",         "p",      "l",         "c",          "r",    "e",   "d"
  ];
  var keyCodes = {};
  for (var i = 0; i < names.length; ++i) keyCodes[names[i]] = k[i];
  [ "z", "p", "l", "c", "r", "e", "d" ].forEach(
      function(c) { keyCodes[c.toUpperCase()] = keyCodes[c]; });
  Mk.setCodes({
    move : e[0],
    down : e[1],
    up : e[2],
    wheel : e[3],
    key : e[4],
    text : e[5],
    editing : e[6],
    screen : e[7],
    close : e[8]
  },
              keyCodes);
});
EM_JS(int, mk_cursor, (), { return Mk.cursor(); });
EM_JS(void, mk_present,
      (const std::uint32_t* scaled, int w, int h, const int* spans, int nSpans, double workMs,
       const std::uint32_t* picture, int pw, int ph),
      {
        Mk.present(HEAPU8.buffer, scaled, w, h,
                   HEAP32.subarray(spans >> 2, (spans >> 2) + 2 * nSpans), workMs, picture, pw, ph);
      });
EM_JS(void, mk_pad_codes, (const int* events, const int* buttons), {
  var e = HEAP32.subarray(events >> 2, (events >> 2) + 5);
  Mk.setPadCodes({down : e[0], up : e[1], motion : e[2], added : e[3], removed : e[4]},
                 Array.from(HEAP32.subarray(buttons >> 2, (buttons >> 2) + 12)));
});
EM_JS(void, mk_set_title, (const char* text), { Mk.setTitle(UTF8ToString(text)); });
EM_JS(void, mk_text_input, (int on, int x, int y, int w, int h), { Mk.textInput(on, x, y, w, h); });
EM_JS(char*, mk_clipboard, (), {
  var s = Mk.clipboard || "";
  var n = lengthBytesUTF8(s) + 1;
  var p = _malloc(n);
  stringToUTF8(s, p, n);
  return p;
});
EM_JS(int, mk_screen_w, (), { return screen.width | 0; });
EM_JS(int, mk_screen_h, (), { return screen.height | 0; });
EM_JS(int, mk_full_screen, (int on), { return Mk.fullScreen(on); });
EM_JS(void, mk_show_error, (const char* title, const char* text),
      { Mk.showError(UTF8ToString(title), UTF8ToString(text)); });
EM_JS(int, mk_error_open, (), { return Mk.errorOpen() ? 1 : 0; });
EM_JS(int, mk_play_wave, (const char* name, const std::uint8_t* data, int size),
      { return Mk.playWave(UTF8ToString(name), HEAPU8.slice(data, data + size)); });
EM_JS(int, mk_tune_state, (const char* name), { return Mk.tuneState(UTF8ToString(name)); });
EM_JS(int, mk_tune_length, (const char* name), { return Mk.tuneLength(UTF8ToString(name)); });
EM_JS(void, mk_tune_play, (const char* name, int fromMs),
      { Mk.tunePlay(UTF8ToString(name), fromMs); });
EM_JS(int, mk_tune_stop, (), { return Mk.tuneStop(); });
EM_JS(int, mk_tune_position, (), { return Mk.tunePosition(); });
// Files the page brings after the first frame: 1 there (or not one of those), 0 on its way,
// -1 its fetch failed.
EM_JS(int, mk_file_state, (const char* name), { return Mk.fileState(UTF8ToString(name)); });
// Waits for such a file (fetching it again after a failure): 1 once it is there; -1 when it
// failed, with the page's error box open.
EM_ASYNC_JS(int, mk_await_file, (const char* name),
            { return await Mk.awaitFile(UTF8ToString(name)); });

namespace platform {
namespace web {

namespace {

// The page scales by 40ths of a pixel: one grid cell of the picture, as on the desktop.
constexpr int kPictureCell = 40;

std::deque<Event>& Queue() {
  static std::deque<Event> queue;
  return queue;
}

bool IsMouse(const Event& e) {
  return e.type == Event::MouseMove || e.type == Event::MouseDown || e.type == Event::MouseUp ||
         e.type == Event::MouseWheel;
}

// When the program last woke from a wait: the time from there to a picture is the frame's cost.
double lastWake = 0;

// Sleeps until the time is up or, with wakeOnEvent, until input arrives: the page wakes the
// wait when it queues an event, so an idle game wakes only when it has something to do.
void SleepUntil(std::uint32_t (*now)(), std::uint32_t deadline, bool wakeOnEvent) {
  for (;;) {
    std::uint32_t t = now();
    if (static_cast<std::int32_t>(deadline - t) <= 0) break;
    if (wakeOnEvent && !Queue().empty()) break;
    mk_wait(static_cast<double>(deadline - t));
  }
  lastWake = mk_real_now();
}

std::uint32_t NowMs() {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(mk_now()));
}

std::string BaseName(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

class WebMidiDevice : public MidiDevice {
 public:
  bool Open(const std::string& path, std::string& error) override {
    name_ = BaseName(path);
    int state;
    // The page fetches the tunes from the start; wait until this one is known to exist (its
    // decoding goes on while the game runs).
    while ((state = mk_tune_state(name_.c_str())) == 0) emscripten_sleep(10);
    if (state < 0) {
      error = "not found on the server";
      return false;
    }
    position_ = 0;
    return true;
  }
  void Close() override { Stop(); }
  void Play() override {
    if (playing_) return;
    mk_tune_play(name_.c_str(), static_cast<int>(position_));
    playing_ = true;
  }
  void Stop() override {
    if (!playing_) return;
    position_ = static_cast<std::uint32_t>(mk_tune_stop());
    playing_ = false;
  }
  void Rewind() override {
    bool was = playing_;
    Stop();
    position_ = 0;
    if (was) Play();
  }
  // Until the recording is decoded its length is unknown and the tune counts as playing.
  bool Playing() override {
    std::uint32_t length = LengthMs();
    if (playing_ && length != 0 && static_cast<std::uint32_t>(mk_tune_position()) >= length) {
      playing_ = false;
      position_ = length;
    }
    return playing_;
  }
  bool AtEnd() override {
    std::uint32_t length = LengthMs();
    return !Playing() && length != 0 && position_ >= length;
  }
  std::uint32_t LengthMs() override {
    return static_cast<std::uint32_t>(mk_tune_length(name_.c_str()));
  }

 private:
  std::string name_;
  std::uint32_t position_ = 0;
  bool playing_ = false;
};

// The page's files in `folder`: some arrive after the first frame, written in by the page.
class PageLateFiles : public LateFiles {
 public:
  explicit PageLateFiles(std::string folder) : folder_(std::move(folder)) {}
  bool Pending(const std::string& path) override {
    return Ours(path) && mk_file_state(path.c_str() + folder_.size()) != 1;
  }
  // A failure is the page's box; once the player has closed it, the file is fetched again.
  void Await(const std::string& path) override {
    if (!Ours(path)) return;
    while (mk_await_file(path.c_str() + folder_.size()) != 1) {
      while (mk_error_open()) emscripten_sleep(30);
    }
  }

 private:
  bool Ours(const std::string& path) const { return path.compare(0, folder_.size(), folder_) == 0; }
  std::string folder_;
};

class WebBackend : public Backend {
 public:
  explicit WebBackend(std::string folder)
      : folder_(std::move(folder)),
        fonts_(CreateStbFonts(folder_ + "fonts/", true)),
        late_(folder_) {
    SetLateFiles(&late_);
    // The page makes events with the program's own numbers.
    static const int events[] = {Event::MouseMove,   Event::MouseDown, Event::MouseUp,
                                 Event::MouseWheel,  Event::KeyDown,   Event::TextInput,
                                 Event::TextEditing, Event::ScreenKey, Event::CloseRequest};
    static const Key order[] = {
        Key::Return,   Key::Backspace, Key::Delete, Key::Left,   Key::Right,  Key::Home,
        Key::End,      Key::Paste,     Key::Escape, Key::Up,     Key::Down,   Key::PageUp,
        Key::PageDown, Key::Space,     Key::Z,      Key::Digit1, Key::Digit2, Key::Digit3,
        Key::F1,       Key::Question,  Key::P,      Key::L,      Key::C,      Key::R,
        Key::E,        Key::D};
    static int keys[26];
    for (int i = 0; i < 26; ++i) keys[i] = static_cast<int>(order[i]);
    mk_codes(events, keys);
    // Pads: the Gamepad API's standard layout, A B X Y, shoulders, back, start, the cross.
    static const int padEvents[] = {Event::PadDown, Event::PadUp, Event::PadMotion, Event::PadAdded,
                                    Event::PadRemoved};
    static const PadButton padOrder[] = {PadButton::A,
                                         PadButton::B,
                                         PadButton::X,
                                         PadButton::Y,
                                         PadButton::Back,
                                         PadButton::Start,
                                         PadButton::LeftShoulder,
                                         PadButton::RightShoulder,
                                         PadButton::Up,
                                         PadButton::Down,
                                         PadButton::Left,
                                         PadButton::Right};
    static int pads[12];
    for (int i = 0; i < 12; ++i) pads[i] = static_cast<int>(padOrder[i]);
    mk_pad_codes(padEvents, pads);
  }

  ~WebBackend() override { SetLateFiles(nullptr); }

  std::uint32_t Ticks() override { return NowMs(); }
  std::int64_t CalendarSeconds() override { return static_cast<std::int64_t>(std::time(nullptr)); }
  void Delay(std::uint32_t ms) override { SleepUntil(NowMs, NowMs() + ms, false); }

  bool PollEvent(Event& ev) override {
    if (Queue().empty()) return false;
    ev = Queue().front();
    Queue().pop_front();
    return true;
  }

  void WaitEvent(std::uint32_t timeoutMs) override {
    if (timeoutMs == 0) {
      emscripten_sleep(0);
      lastWake = mk_real_now();
      return;
    }
    SleepUntil(NowMs, NowMs() + timeoutMs, true);
  }

  bool TakeMouseEvent(Event& ev) override {
    auto& q = Queue();
    auto it = std::find_if(q.begin(), q.end(), IsMouse);
    if (it == q.end()) return false;
    ev = *it;
    q.erase(it);
    return true;
  }

  bool CursorInClient(int& x, int& y) override {
    int packed = mk_cursor();
    if (packed < 0) return false;
    x = packed & 0xFFFF;
    y = packed >> 16;
    return true;
  }

  void SetCaption(const std::string& utf8) override { mk_set_title(utf8.c_str()); }
  // The page holds the picture: no window of the program's own.
  Window* OwnWindow() override { return nullptr; }
  // The start-up is one long run of the program; the page gets the main thread back here,
  // between reading the files and drawing the first picture, so neither waits on the other.
  void ShowWindow() override { emscripten_sleep(0); }

  void Present(const TBitmap& picture) override {
    const std::uint32_t* in = picture.Pixels();
    if (!in) return;
    const int w = picture.Width(), h = picture.Height();
    const std::size_t n = static_cast<std::size_t>(w) * h;
    // The canvas takes bytes R, G, B, A: on a little-endian machine the word 0xAABBGGRR.
    source_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint32_t p = in[i];
      source_[i] = 0xFF000000u | (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
    }
    sourceW_ = w;
    sourceH_ = h;
    Show(false, mk_real_now() - lastWake);
    if (frameHook) frameHook();
  }

  // Enlarges the last picture to the canvas's scale and hands the rows that changed to the
  // page; `whole` redraws every row (the canvas was resized or cleared).
  void Show(bool whole, double workMs) {
    if (source_.empty()) return;
    const int num = std::max(mk_scale(), kPictureCell);
    scaler_.Prepare(sourceW_, sourceH_, num, kPictureCell);
    if (whole) scaler_.Invalidate();
    const int ow = scaler_.OutWidth(), oh = scaler_.OutHeight();
    scaled_.resize(static_cast<std::size_t>(ow) * oh);
    const auto& spans = scaler_.Scale(source_.data(), sourceW_, scaled_.data(), ow);
    spans_.clear();
    for (const auto& span : spans) {
      spans_.push_back(span.first);
      spans_.push_back(span.second);
    }
    mk_present(scaled_.data(), ow, oh, spans_.data(), static_cast<int>(spans.size()), workMs,
               source_.data(), sourceW_, sourceH_);
  }

  void StartTextInput(int x, int y, int w, int h) override { mk_text_input(1, x, y, w, h); }
  void StopTextInput() override { mk_text_input(0, 0, 0, 0, 0); }
  std::string ClipboardText() override {
    char* text = mk_clipboard();
    std::string result = text;
    free(text);
    return result;
  }

  void ScreenSize(int& w, int& h) override {
    if (switched_) {
      w = 640, h = 480;
    } else {
      w = std::max(mk_screen_w(), 640), h = std::max(mk_screen_h(), 480);
    }
  }
  int BitsPerPixel() override { return 32; }
  bool CurrentMode(DisplayMode& mode) override {
    ScreenSize(mode.width, mode.height);
    mode.bitsPerPixel = 32;
    return true;
  }
  bool SwitchMode(const DisplayMode& mode) override {
    if (mode.width != 640 || mode.height != 480) return false;
    if (mode.bitsPerPixel != 0 && mode.bitsPerPixel != 32) return false;
    mk_full_screen(1);
    switched_ = true;
    return true;
  }
  bool RestoreMode() override {
    mk_full_screen(0);
    switched_ = false;
    return true;
  }

  void ShowError(const std::string& titleUtf8, const std::string& messageUtf8) override {
    mk_show_error(titleUtf8.c_str(), messageUtf8.c_str());
    while (mk_error_open()) emscripten_sleep(30);
  }

  bool PlayWave(const std::string& name, const unsigned char* data, std::size_t size,
                bool sync) override {
    // Milliseconds the sound lasts once started, 0 while the page may not play sound yet,
    // negative when the data is not a sound.
    int ms = mk_play_wave(name.c_str(), data, static_cast<int>(size));
    if (ms < 0) return false;
    if (sync && ms > 0) SleepUntil(NowMs, NowMs() + static_cast<std::uint32_t>(ms), false);
    return true;
  }

  std::unique_ptr<MidiDevice> CreateMidiDevice() override {
    return std::make_unique<WebMidiDevice>();
  }

  FontEngine& Fonts() override { return *fonts_; }
  FileStore& Files() override { return *files_; }

  std::string ProgramPath() override { return folder_ + "mikiwame"; }

  std::function<void()> frameHook;

 private:
  std::string folder_;
  std::unique_ptr<FontEngine> fonts_;
  PageLateFiles late_;
  std::unique_ptr<FileStore> files_ = CreatePageFiles("/save");
  std::vector<std::uint32_t> source_, scaled_;
  int sourceW_ = 0, sourceH_ = 0;
  scaling::Scaler scaler_;
  std::vector<int> spans_;
  bool switched_ = false;
};

// The installed backend, for the page's repaint call.
WebBackend* current = nullptr;

}  // namespace

std::unique_ptr<Backend> CreateWebBackend(const std::string& folder) {
  auto backend = std::make_unique<WebBackend>(folder);
  current = backend.get();
  return backend;
}

void PageEnded() {
  mk_ended();
}

void SetFrameHook(std::function<void()> hook) {
  if (current) current->frameHook = std::move(hook);
}

void SetStatusLine(const std::string& text) {
  mk_status(text.c_str());
}

void SetTouchTargets(const std::vector<int>& boxes, int pitch, int columns, int rows) {
  mk_touch_targets(boxes.data(), static_cast<int>(boxes.size()), pitch, columns, rows);
}

void GameFinished(int difficulty, int stage, int score) {
  mk_finished(difficulty, stage, score);
}

void DailyFinished(const std::string& shareText) {
  mk_daily_finished(shareText.c_str());
}

void ReviewReady(const std::string& reviewJson) {
  mk_review_ready(reviewJson.c_str());
}

void ReviewPicture(const std::string& name, int width, int height, const std::uint32_t* pixels) {
  mk_review_picture(name.c_str(), width, height, pixels);
}

}  // namespace web
}  // namespace platform

// Called by the page when the canvas's size or density changed: the last picture again.
extern "C" EMSCRIPTEN_KEEPALIVE void mk_repaint() {
  if (platform::web::current) platform::web::current->Show(true, 0);
}

// Called by the page for each game controller event; axis 1 is the left stick's x, 2 its y.
extern "C" EMSCRIPTEN_KEEPALIVE void mk_push_pad(int type, int device, int button, int axis,
                                                 int value) {
  platform::Event ev;
  ev.type = static_cast<platform::Event::Type>(type);
  ev.device = device;
  ev.pad = static_cast<platform::PadButton>(button);
  ev.axis = axis == 1   ? platform::PadAxis::LeftX
            : axis == 2 ? platform::PadAxis::LeftY
                        : platform::PadAxis::None;
  ev.value = value;
  platform::web::Queue().push_back(ev);
}

// Called by the page for each input event. Types as in platform::Event; text is UTF-8.
extern "C" EMSCRIPTEN_KEEPALIVE void mk_push_event(int type, int x, int y, int button, int key,
                                                   const char* text, int cursor, int repeat) {
  platform::Event ev;
  ev.type = static_cast<platform::Event::Type>(type);
  ev.x = x;
  ev.y = y;
  ev.button = button;
  ev.key = static_cast<platform::Key>(key);
  ev.text = text ? text : "";
  ev.cursor = cursor;
  ev.repeat = repeat != 0;
  platform::web::Queue().push_back(ev);
}

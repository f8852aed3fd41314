/*
 * Simulates the platform on a clock that does not run by itself: here only Delay, WaitEvent and a
 * synchronous PlayWave move `now`. Input is queued for chosen ticks and kept sorted; PollEvent and
 * TakeMouseEvent release an event once the clock has reached its tick, and WaitEvent jumps the
 * clock towards the next one. The music device reads the same clock, so a tune ends just because
 * time was advanced. Output calls draw and play nothing; they leave counters, logs and state for
 * the owner to inspect, and the refuse flags make display calls fail on demand.
 */
#include "platform/headless/backend.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <utility>

#include "platform/bitmap.h"

namespace platform {
namespace headless {

namespace {

// The signed difference keeps the order right when the tick counter wraps: with now at 0xFFFFFFF0,
// an event at 5 is 21 ticks ahead and not yet due, though its number is smaller.
bool Due(std::uint32_t at, std::uint32_t now) {
  return static_cast<std::int32_t>(at - now) <= 0;
}

// Playback is worked out on demand: pos_ holds the milliseconds played before the last Play,
// start_ the tick of that Play. With tuneMs 3000, playing at 1000 and stopping at 2200 leaves pos_
// at 1200, so a Play at 5000 ends at 6800.
class HeadlessMidi : public MidiDevice {
 public:
  explicit HeadlessMidi(HeadlessBackend* os) : os_(os) {}
  bool Open(const std::string& path, std::string& error) override {
    os_->midiLog.push_back("open " + path);
    // The path must also exist on the real disk, though its contents are never read.
    if (os_->failingTunes.count(path) || !std::ifstream(path)) {
      error = "cannot open " + path;
      return false;
    }
    open_ = true;
    pos_ = 0;
    playing_ = false;
    return true;
  }
  void Close() override {
    os_->midiLog.push_back("close");
    open_ = playing_ = false;
  }
  void Play() override {
    os_->midiLog.push_back("play");
    if (!open_) return;
    Update();
    // Play resumes from pos_. A tune that has ended needs Rewind first, or the next Update finds
    // nothing left and stops it again.
    playing_ = true;
    start_ = os_->now;
  }
  void Stop() override {
    os_->midiLog.push_back("stop");
    // Settles a tune that has already run out, so the time since its end is not added to pos_.
    Update();
    if (playing_) pos_ += os_->now - start_;
    playing_ = false;
  }
  void Rewind() override { pos_ = 0; }
  bool Playing() override {
    os_->midiLog.push_back("mode");
    Update();
    return playing_;
  }
  bool AtEnd() override {
    Update();
    return open_ && pos_ >= os_->tuneMs;
  }
  void SetNotify(bool on) override {
    if (!on) os_->midiLog.push_back("notify off");
  }

 private:
  void Update() {
    if (!playing_ || os_->tuneNeverEnds) return;
    if (os_->now - start_ >= os_->tuneMs - pos_) {
      playing_ = false;
      pos_ = os_->tuneMs;
    }
  }
  HeadlessBackend* os_;
  bool open_ = false, playing_ = false;
  std::uint32_t pos_ = 0, start_ = 0;
};

}  // namespace

HeadlessBackend::HeadlessBackend() : HeadlessBackend(CreateMeasuringFonts()) {}

// fonts_ is read from ownedFonts_, so ownedFonts_ must stay declared before it in the class.
HeadlessBackend::HeadlessBackend(std::unique_ptr<FontEngine> fonts)
    : ownedFonts_(std::move(fonts)), fonts_(ownedFonts_.get()) {}

HeadlessBackend::HeadlessBackend(FontEngine& fonts) : fonts_(&fonts) {}

void HeadlessBackend::Delay(std::uint32_t ms) {
  now += ms;
}

void HeadlessBackend::Queue(const Event& ev, std::uint32_t at) {
  Timed t{at, seq_++, ev};
  // The sequence number breaks ties, so events for one tick come out in the order they were
  // queued. Click relies on this for its move, press and release.
  auto pos = std::upper_bound(queue_.begin(), queue_.end(), t, [](const Timed& a, const Timed& b) {
    std::int32_t d = static_cast<std::int32_t>(a.at - b.at);
    return d < 0 || (d == 0 && a.seq < b.seq);
  });
  queue_.insert(pos, t);
}

void HeadlessBackend::Click(int x, int y, std::uint32_t at, int clicks) {
  Event mv;
  mv.type = Event::MouseMove;
  mv.x = x, mv.y = y;
  Event down = mv, up = mv;
  down.type = Event::MouseDown;
  down.button = 1;
  down.clicks = clicks;
  up.type = Event::MouseUp;
  up.button = 1;
  Queue(mv, at);
  Queue(down, at);
  Queue(up, at);
}

void HeadlessBackend::CloseWindow(std::uint32_t at) {
  Event ev;
  ev.type = Event::CloseRequest;
  Queue(ev, at);
}

void HeadlessBackend::Type(const std::string& utf8, std::uint32_t at) {
  Event ev;
  ev.type = Event::TextInput;
  ev.text = utf8;
  Queue(ev, at);
}

void HeadlessBackend::PressKey(Key key, std::uint32_t at) {
  Event ev;
  ev.type = Event::KeyDown;
  ev.key = key;
  Queue(ev, at);
}

// Repeats fall at delayMs, then every intervalMs up to and including heldMs: 600 ms with the
// defaults gives 500, 533, 566 and 599. A hold shorter than delayMs gives just the press.
// intervalMs must be above zero, or the loop would not end.
void HeadlessBackend::HoldKey(Key key, std::uint32_t at, std::uint32_t heldMs,
                              std::uint32_t delayMs, std::uint32_t intervalMs) {
  PressKey(key, at);
  Event ev;
  ev.type = Event::KeyDown;
  ev.key = key;
  ev.repeat = true;
  for (std::uint32_t t = delayMs; t <= heldMs; t += intervalMs) Queue(ev, at + t);
}

void HeadlessBackend::PlugPad(std::uint32_t at, int device) {
  Event ev;
  ev.type = Event::PadAdded;
  ev.device = device;
  Queue(ev, at);
}

void HeadlessBackend::UnplugPad(std::uint32_t at, int device) {
  Event ev;
  ev.type = Event::PadRemoved;
  ev.device = device;
  Queue(ev, at);
}

void HeadlessBackend::PadPress(PadButton b, std::uint32_t at, std::uint32_t heldMs) {
  Event ev;
  ev.type = Event::PadDown;
  ev.pad = b;
  Queue(ev, at);
  ev.type = Event::PadUp;
  Queue(ev, at + heldMs);
}

void HeadlessBackend::PadStick(PadAxis axis, int value, std::uint32_t at) {
  Event ev;
  ev.type = Event::PadMotion;
  ev.axis = axis;
  ev.value = value;
  Queue(ev, at);
}

bool HeadlessBackend::PollEvent(Event& ev) {
  if (queue_.empty() || !Due(queue_.front().at, now)) return false;
  ev = queue_.front().ev;
  queue_.pop_front();
  // The cursor follows the event as it is handed out, so CursorInClient agrees with what the
  // caller has just received.
  if (ev.type == Event::MouseMove || ev.type == Event::MouseDown || ev.type == Event::MouseUp) {
    MoveCursor(ev.x, ev.y);
  }
  return true;
}

void HeadlessBackend::WaitEvent(std::uint32_t timeoutMs) {
  // An event already due returns at once, without moving the clock or calling onWait.
  if (!queue_.empty() && Due(queue_.front().at, now)) return;
  std::uint32_t target = now + timeoutMs;
  // Stops at the next event if it comes before the timeout: from 1000 with a timeout of 50, an
  // event at 1020 sets the clock to 1020, one at 1100 leaves it at 1050.
  if (!queue_.empty() && static_cast<std::int32_t>(queue_.front().at - target) < 0) {
    target = queue_.front().at;
  }
  now = target;
  if (onWait) onWait();
}

// Takes the earliest due mouse event, stepping over other kinds, which keep their places. Each
// call that finds none adds to mouseFlushes, so a loop that drains the mouse input counts once.
bool HeadlessBackend::TakeMouseEvent(Event& ev) {
  for (auto it = queue_.begin(); it != queue_.end() && Due(it->at, now); ++it) {
    Event::Type t = it->ev.type;
    if (t == Event::MouseMove || t == Event::MouseDown || t == Event::MouseUp ||
        t == Event::MouseWheel) {
      ev = it->ev;
      queue_.erase(it);
      return true;
    }
  }
  ++mouseFlushes;
  return false;
}

bool HeadlessBackend::CursorInClient(int& x, int& y) {
  if (!cursorIn) return false;
  x = cursorX, y = cursorY;
  return true;
}

void HeadlessBackend::SetBordered(bool b) {
  window.bordered = b;
}

void HeadlessBackend::FrameExtents(int& l, int& t, int& r, int& b) {
  if (window.bordered) {
    l = frameLeft, t = frameTop, r = frameRight, b = frameBottom;
  } else {
    l = t = r = b = 0;
  }
}

void HeadlessBackend::Present(const TBitmap& picture) {
  ++presents;
  if (onPresent) onPresent(picture);
}

void HeadlessBackend::StartTextInput(int x, int y, int w, int h) {
  textInput = true;
  textRect[0] = x, textRect[1] = y, textRect[2] = w, textRect[3] = h;
}

void HeadlessBackend::ScreenSize(int& w, int& h) {
  if (switched) {
    w = 640, h = 480;
  } else {
    w = desktopW, h = desktopH;
  }
}

bool HeadlessBackend::CurrentMode(DisplayMode& mode) {
  if (refuseEnum) return false;
  mode.width = desktopW, mode.height = desktopH, mode.bitsPerPixel = depth;
  return true;
}

bool HeadlessBackend::SwitchMode(const DisplayMode& mode) {
  // Logged before the refusal check, so failed attempts show in displayLog too.
  displayLog.push_back("switch " + std::to_string(mode.width) + "x" + std::to_string(mode.height) +
                       "x" + std::to_string(mode.bitsPerPixel));
  if (refuseSwitch) return false;
  switched = true;
  return true;
}

bool HeadlessBackend::RestoreMode() {
  displayLog.push_back("restore");
  if (refuseRestore) return false;
  switched = false;
  return true;
}

void HeadlessBackend::ShowError(const std::string& title, const std::string& message) {
  errors.push_back(title + "|" + message);
}

bool HeadlessBackend::PlayWave(const std::string& name, const unsigned char* data, std::size_t size,
                               bool sync) {
  // The tick recorded is the start of the sound, before a synchronous one advances the clock.
  sounds.push_back({name, sync, now});
  if (sync && size >= 44) {
    // Length from the header: byte rate at offset 28, data size at offset 40.
    std::uint32_t byteRate = 0, dataBytes = 0;
    std::memcpy(&byteRate, data + 28, 4);
    std::memcpy(&dataBytes, data + 40, 4);
    // 176400 bytes at 88200 a second advance the clock by 2000 ms. The 64-bit product keeps data
    // above 4294967 bytes from overflowing, and a zero byte rate adds no time.
    if (byteRate) now += static_cast<std::uint32_t>(1000ull * dataBytes / byteRate);
  }
  return true;
}

std::vector<std::string> HeadlessBackend::SoundNames() const {
  std::vector<std::string> names;
  for (const auto& s : sounds) names.push_back(s.name);
  return names;
}

// The device keeps a plain pointer to this backend, so it must not be used after the backend is
// gone.
std::unique_ptr<MidiDevice> HeadlessBackend::CreateMidiDevice() {
  return std::make_unique<HeadlessMidi>(this);
}

HeadlessBackend& Install(std::unique_ptr<HeadlessBackend> backend) {
  // Taken before the move, which empties `backend` but leaves the object where it is.
  HeadlessBackend& ref = *backend;
  SetBackend(std::move(backend));
  return ref;
}

}  // namespace headless
}  // namespace platform

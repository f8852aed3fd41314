/*
 * Records what the operating system answers during a game as a replay, and plays a replay back by
 * giving the game those same answers. RecordingBackend asks the backend behind it and writes the
 * answer to a stream, with text measures in a separate table; PlayingBackend reads both back.
 * GameWatch tells each of them, from the scene, when a game starts and ends. The stream is read in
 * the order it was written, so the game must make the same calls in both runs. Once playback fails
 * or ends, calls go to the live backend again.
 */
#include "replay/backends.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "game/daily_clock.h"
#include "platform/form.h"
#include "platform/system.h"

namespace replay {

namespace {

// Opens every tune and reports it at its end at once, so code that waits for a tune to finish does
// not hang where there is no sound.
class NullMidi : public platform::MidiDevice {
 public:
  bool Open(const std::string&, std::string&) override { return true; }
  void Close() override {}
  void Play() override {}
  void Stop() override {}
  void Rewind() override {}
  bool Playing() override { return false; }
  bool AtEnd() override { return true; }
};

// Measures everything as zero. During playback the sizes come from the replay's table instead, so
// these zeros reach the game only outside a replay.
class NullFonts : public platform::FontEngine {
 public:
  int LineHeight(bool, int) override { return 0; }
  int TextWidth(bool, int, const std::string&) override { return 0; }
  void Draw(platform::TBitmap&, int, int, bool, int, platform::TColor,
            const std::string&) override {}
};

// Passes calls to the real device and writes down the four answers that PlayingMidi reads back:
// open, playing, at end and length. It holds a plain pointer to the backend and does not own it,
// so the backend must outlive the device.
class RecordingMidi : public platform::MidiDevice {
 public:
  RecordingMidi(std::unique_ptr<platform::MidiDevice> inner, RecordingBackend* os)
      : inner_(std::move(inner)), os_(os) {}
  bool Open(const std::string& path, std::string& error) override {
    bool ok = inner_->Open(path, error);
    // Without a writer no game is being recorded and the answer only passes through. The result
    // goes in the small field with no values, the shape PlayingMidi::Open reads back.
    if (StreamWriter* w = os_->writer()) w->Values(Call::MidiOpen, ok ? 1 : 0, {});
    return ok;
  }
  void Close() override { inner_->Close(); }
  void Play() override { inner_->Play(); }
  void Stop() override { inner_->Stop(); }
  void Rewind() override { inner_->Rewind(); }
  bool Playing() override {
    bool v = inner_->Playing();
    if (StreamWriter* w = os_->writer()) w->Values(Call::MidiPlaying, v ? 1 : 0, {});
    return v;
  }
  bool AtEnd() override {
    bool v = inner_->AtEnd();
    if (StreamWriter* w = os_->writer()) w->Values(Call::MidiAtEnd, v ? 1 : 0, {});
    return v;
  }
  void SetNotify(bool on) override { inner_->SetNotify(on); }
  bool NoOutput() override { return inner_->NoOutput(); }
  std::uint32_t LengthMs() override {
    std::uint32_t v = inner_->LengthMs();
    // Here the length is the one value and the small field is unused; the reader asks for exactly
    // one value in return.
    if (StreamWriter* w = os_->writer()) w->Values(Call::MidiLength, 0, {v});
    return v;
  }

 private:
  std::unique_ptr<platform::MidiDevice> inner_;
  RecordingBackend* os_;
};

// Sound still goes to the device behind (for watching); the answers come from the recording.
class PlayingMidi : public platform::MidiDevice {
 public:
  PlayingMidi(std::unique_ptr<platform::MidiDevice> inner, PlayingBackend* os)
      : inner_(std::move(inner)), os_(os) {}
  bool Open(const std::string& path, std::string& error) override {
    // The device behind is opened even in a replay so that the tune can be heard, but its result
    // counts only outside one. A machine without the tune thus still follows the recorded game.
    bool ok = inner_->Open(path, error);
    if (!Live()) return ok;
    std::uint8_t small = 0;
    if (!os_->reader().Values(Call::MidiOpen, small, nullptr, 0)) return Lost(), false;
    // The recorded open failed while the one here may have worked and left no text, so the caller
    // is given a message of its own.
    if (small == 0 && error.empty()) error = "cannot open " + path;
    return small != 0;
  }
  void Close() override { inner_->Close(); }
  void Play() override { inner_->Play(); }
  void Stop() override { inner_->Stop(); }
  void Rewind() override { inner_->Rewind(); }
  bool Playing() override {
    return Flag(Call::MidiPlaying, [this] { return inner_->Playing(); });
  }
  bool AtEnd() override {
    return Flag(Call::MidiAtEnd, [this] { return inner_->AtEnd(); });
  }
  void SetNotify(bool on) override { inner_->SetNotify(on); }
  bool NoOutput() override { return inner_->NoOutput(); }
  std::uint32_t LengthMs() override {
    std::uint32_t v = inner_->LengthMs();
    if (!Live()) return v;
    std::uint8_t small = 0;
    std::int64_t length = 0;
    if (!os_->reader().Values(Call::MidiLength, small, &length, 1)) return Lost(), 0;
    // The stream holds 64-bit values, so the range is checked before narrowing: 4294967295 passes,
    // while 4294967296 would turn into 0 and fails the playback instead.
    if (length < 0 || length > 0xFFFFFFFFll) return os_->Fail("malformed input record"), 0;
    return static_cast<std::uint32_t>(length);
  }

 private:
  // Asked anew on every call, so a device made before the game starts switches to recorded answers
  // by itself, and back to its own when playback ends or fails.
  bool Live() { return os_->state() == PlayingBackend::State::Playing; }
  void Lost() { os_->Fail(os_->reader().reason()); }
  template <class F>
  bool Flag(Call c, F own) {
    // The device's own answer is fetched only outside a replay. In one, an answer that cannot be
    // read fails the playback and counts as false.
    if (!Live()) return own();
    std::uint8_t small = 0;
    if (!os_->reader().Values(c, small, nullptr, 0)) return Lost(), false;
    return small != 0;
  }
  std::unique_ptr<platform::MidiDevice> inner_;
  PlayingBackend* os_;
};

}  // namespace

// Compares the scene with the one seen at the previous look and reports a start or an end once. A
// start needs two looks in a row: one at a scene that starts games, the next at Busy. If calls
// stop coming between the two, the start is missed.
GameWatch::Change GameWatch::Look(Scene scene) {
  Change change = None;
  const InGame now = SceneRowOf(scene).inGame;
  if (!inGame_) {
    // The doors after a difficulty was chosen.
    if (SceneRowOf(last_).startsGames && scene == Scene::Busy) {
      inGame_ = true;
      entryScene_ = Scene::None;
      // The scene before Busy is kept, since it is where the choice was made; captureStart is
      // given it.
      startScene_ = last_;
      change = Started;
    }
  } else if (now == InGame::NameEntry) {
    // Remembered until the end, when the scene has already moved on. It stays None for a game that
    // ends without a name entry.
    entryScene_ = scene;
  } else if (now == InGame::No) {
    inGame_ = false;
    change = Ended;
  }
  last_ = scene;
  return change;
}

// ---- Recording ----

class RecordingBackend::Measures : public platform::FontEngine {
 public:
  explicit Measures(RecordingBackend& os) : os_(os) {}
  void CheckFaces() override { Inner().CheckFaces(); }
  int LineHeight(bool fixed, int pixels) override {
    int v = Inner().LineHeight(fixed, pixels);
    // Both kinds of measure share one table. The second field of the key tells them apart: true
    // for a line height, which has no text, and false for a text width.
    if (os_.recording()) os_.Measured({fixed, true, pixels, std::string()}, v);
    return v;
  }
  int TextWidth(bool fixed, int pixels, const std::string& utf8) override {
    int v = Inner().TextWidth(fixed, pixels, utf8);
    if (os_.recording()) os_.Measured({fixed, false, pixels, utf8}, v);
    return v;
  }
  void Draw(platform::TBitmap& target, int x, int y, bool fixed, int pixels, platform::TColor c,
            const std::string& utf8) override {
    Inner().Draw(target, x, y, fixed, pixels, c, utf8);
  }

 private:
  platform::FontEngine& Inner() { return os_.inner().Fonts(); }
  RecordingBackend& os_;
};

RecordingBackend::RecordingBackend(std::unique_ptr<platform::Backend> inner, GameHooks hooks)
    : ForwardingBackend(std::move(inner)),
      hooks_(std::move(hooks)),
      measures_(new Measures(*this)) {}

// Defaulted here because destroying measures_ needs the full Measures class, which is defined only
// in this file.
RecordingBackend::~RecordingBackend() = default;

// The swap leaves finished_ empty, so a replay is handed out once and a second call gets none
// until another game is kept.
std::optional<Replay> RecordingBackend::TakeFinished() {
  std::optional<Replay> r;
  r.swap(finished_);
  return r;
}

// Adds a measure to the table, or marks the game as not to be kept when it goes beyond the bounds:
// a size of 1024 pixels is accepted, 1025 is not. The game itself still gets its measure.
void RecordingBackend::Measured(const MetricKey& key, int value) {
  if (value < 0 || value > 65535 || std::get<3>(key).size() > kMaxMetricText ||
      std::get<2>(key) < 0 || std::get<2>(key) > 1024) {
    overflow_ = true;
    return;
  }
  // A repeated key changes nothing, so the table grows only with distinct measures. As the count
  // is tested after adding, exactly kMaxMetrics entries are still allowed.
  metrics_.emplace(key, value);
  if (metrics_.size() > kMaxMetrics) overflow_ = true;
}

// Starts and finishes the recording as the scene changes. The writer exists only between the two,
// and the other methods test it to know whether to write.
void RecordingBackend::Calling() {
  switch (watch_.Look(hooks_.scene())) {
    case GameWatch::Started:
      game_ = Replay();
      hooks_.captureStart(game_, watch_.startScene());
      // The press has set the scene and nothing else yet: the generator is still unused. A
      // practice game is never the world ranking's.
      if (seedAtPress && !game_.start.practice) {
        if (const auto seed = seedAtPress(game_.start.difficulty)) {
          // The generator and the recorded start must hold the same seed, or the playback would be
          // compared with a start that was never played.
          platform::RandSeed(*seed);
          game_.start.seed = *seed;
        }
      }
      if (dailyAtPress && game_.start.practice && game_.start.difficulty == learn::kDailyLevel)
        dailyAtPress(game_.start.seed);
      // Taken from the backend behind, so it is not itself written. The writer begins at this tick
      // and PlayingBackend gives its reader the same one; both must use the same base.
      game_.start.firstTick = inner().Ticks();
      writer_.emplace(game_.start.firstTick);
      metrics_.clear();
      overflow_ = false;
      break;
    case GameWatch::Ended:
      if (!writer_) break;
      hooks_.captureOutcome(game_.outcome, watch_.entryScene());
      // The bytes have to be taken before the reset, which destroys the writer. From the reset on,
      // calls made by the hooks below are no longer recorded.
      game_.stream = writer_->bytes();
      writer_.reset();
      for (const auto& [key, value] : metrics_) {
        game_.metrics.push_back(
            {std::get<0>(key), std::get<1>(key), std::get<2>(key), std::get<3>(key), value});
      }
      metrics_.clear();
      // A game too long to keep (only a machine left running could make one) is dropped.
      if (!overflow_ && game_.stream.size() + 4096 + 1024 * game_.metrics.size() <= kMaxFileBytes) {
        // A replay nobody has taken yet is replaced by this one. The hook runs after the move, so
        // it can already call TakeFinished.
        finished_ = std::move(game_);
        if (onFinished) onFinished(*finished_);
      }
      break;
    default:
      break;
  }
}

std::uint32_t RecordingBackend::Ticks() {
  std::uint32_t t = ForwardingBackend::Ticks();
  if (writer_) {
    // The difference is unsigned and stays right when the tick counter wraps: a start at
    // 4294967000 and a tick of 200 give 496 ms.
    writer_->Ticks(t);
    // A game the verifier would refuse as too long is not kept.
    if (t - game_.start.firstTick > kMaxGameMs) overflow_ = true;
  }
  return t;
}

std::int64_t RecordingBackend::CalendarSeconds() {
  std::int64_t v = ForwardingBackend::CalendarSeconds();
  if (writer_) writer_->Values(Call::Calendar, 0, {v});
  return v;
}

bool RecordingBackend::PollEvent(platform::Event& ev) {
  bool got = ForwardingBackend::PollEvent(ev);
  if (writer_) {
    // The bounds of a replay's events; the game still gets the whole event.
    if (got && (ev.text.size() > kMaxEventText || std::abs(ev.x) > kMaxCoordinate ||
                std::abs(ev.y) > kMaxCoordinate)) {
      overflow_ = true;
    }
    // An empty poll is written too, as a null event. Playback needs it to know on which poll each
    // event came.
    writer_->Event(Call::Poll, got ? &ev : nullptr);
  }
  return got;
}

bool RecordingBackend::TakeMouseEvent(platform::Event& ev) {
  bool got = ForwardingBackend::TakeMouseEvent(ev);
  if (writer_) writer_->Event(Call::TakeMouse, got ? &ev : nullptr);
  return got;
}

bool RecordingBackend::CursorInClient(int& x, int& y) {
  bool in = ForwardingBackend::CursorInClient(x, y);
  if (writer_) writer_->Cursor(in, x, y);
  return in;
}

void RecordingBackend::FrameExtents(int& left, int& top, int& right, int& bottom) {
  ForwardingBackend::FrameExtents(left, top, right, bottom);
  if (writer_) writer_->Frame(left, top, right, bottom);
}

std::string RecordingBackend::ClipboardText() {
  std::string text = ForwardingBackend::ClipboardText();
  if (writer_) {
    // The game gets the whole text; the recording only what the field can act on of it, so the
    // rest of the clipboard stays on this machine. One beyond the bound leaves the game without
    // a replay.
    const std::string kept =
        platform::TEdit::PasteEquivalent(text, hooks_.pasteLimit ? hooks_.pasteLimit() : 0);
    if (kept.size() > kMaxClipboard) overflow_ = true;
    writer_->Clipboard(kept);
  }
  return text;
}

void RecordingBackend::ScreenSize(int& w, int& h) {
  ForwardingBackend::ScreenSize(w, h);
  // Width before height, as PlayingBackend::ScreenSize reads them back.
  if (writer_) writer_->Values(Call::ScreenSize, 0, {w, h});
}

int RecordingBackend::BitsPerPixel() {
  int v = ForwardingBackend::BitsPerPixel();
  if (writer_) writer_->Values(Call::BitsPerPixel, 0, {v});
  return v;
}

bool RecordingBackend::CurrentMode(platform::DisplayMode& mode) {
  bool ok = ForwardingBackend::CurrentMode(mode);
  if (writer_) {
    // The three sizes are written even when the call failed, because the reader asks for three
    // values either way.
    writer_->Values(Call::CurrentMode, ok ? 1 : 0, {mode.width, mode.height, mode.bitsPerPixel});
  }
  return ok;
}

bool RecordingBackend::SwitchMode(const platform::DisplayMode& mode) {
  bool ok = ForwardingBackend::SwitchMode(mode);
  if (writer_) writer_->Values(Call::SwitchMode, ok ? 1 : 0, {});
  return ok;
}

bool RecordingBackend::RestoreMode() {
  bool ok = ForwardingBackend::RestoreMode();
  if (writer_) writer_->Values(Call::RestoreMode, ok ? 1 : 0, {});
  return ok;
}

std::unique_ptr<platform::MidiDevice> RecordingBackend::CreateMidiDevice() {
  return std::make_unique<RecordingMidi>(ForwardingBackend::CreateMidiDevice(), this);
}

platform::FontEngine& RecordingBackend::Fonts() {
  return *measures_;
}

// ---- Playing ----

class PlayingBackend::Measures : public platform::FontEngine {
 public:
  explicit Measures(PlayingBackend& os) : os_(os) {}
  void CheckFaces() override { Inner().CheckFaces(); }
  int LineHeight(bool fixed, int pixels) override {
    int v = 0;
    // A measure missing from the table has already failed the playback inside Measure; the text is
    // then taken as 0 high or wide.
    return os_.Measure({fixed, true, pixels, std::string()}, v) ? v : 0;
  }
  int TextWidth(bool fixed, int pixels, const std::string& utf8) override {
    int v = 0;
    return os_.Measure({fixed, false, pixels, utf8}, v) ? v : 0;
  }
  void Draw(platform::TBitmap& target, int x, int y, bool fixed, int pixels, platform::TColor c,
            const std::string& utf8) override {
    // Drawing uses the fonts of this machine, while the layout follows the recorded measures, so
    // other fonts change the picture but not the game.
    Inner().Draw(target, x, y, fixed, pixels, c, utf8);
  }

 private:
  platform::FontEngine& Inner() { return os_.inner().Fonts(); }
  PlayingBackend& os_;
};

PlayingBackend::PlayingBackend(std::unique_ptr<platform::Backend> inner, const Replay& r,
                               GameHooks hooks)
    : ForwardingBackend(std::move(inner)),
      replay_(r),
      hooks_(std::move(hooks)),
      reader_(r.stream, r.start.firstTick),
      measures_(new Measures(*this)) {
  for (const Metric& m : r.metrics) {
    // The fields must be in the order the Measures class builds its keys in, or no lookup would
    // match.
    metrics_.emplace(MetricKey{m.fixedPitch, m.lineHeight, m.pixels, m.text}, m.value);
  }
}

PlayingBackend::~PlayingBackend() = default;

// Only the first reason is kept, and a playback that has ended cannot fail afterwards. The state
// is set before onStop runs, so the hook sees the final state and is not called again by later
// failures.
void PlayingBackend::Fail(const std::string& why) {
  if (state_ == State::Ended || state_ == State::Failed) return;
  state_ = State::Failed;
  reason_ = why.empty() ? "malformed input record" : why;
  if (onStop) onStop();
}

// Refuses values beyond 1048576 either way, so that sums made with them stay well inside an int.
bool PlayingBackend::Sizes(const std::int64_t* v, int n) {
  // Screen sizes and depths take part in the layout's sums.
  for (int i = 0; i < n; ++i) {
    if (v[i] < -(1 << 20) || v[i] > (1 << 20)) return Fail("malformed input record"), false;
  }
  return true;
}

// Turns an error of the reader into a failed playback, then applies the limit on game length.
// Returns whether playback goes on. Calling it again after a failure does no harm, since Fail
// ignores repeats.
bool PlayingBackend::Check() {
  if (reader_.failed()) Fail(reader_.reason());
  if (state_ == State::Playing && reader_.elapsed() > kMaxGameMs) {
    Fail("a game longer than the rules allow");
  }
  return state_ == State::Playing;
}

bool PlayingBackend::Measure(const MetricKey& key, int& value) {
  // Outside a replay the live fonts answer, and the key's second field picks which of the two
  // measures to ask for.
  if (state_ != State::Playing) {
    platform::FontEngine& f = inner().Fonts();
    value = std::get<1>(key) ? f.LineHeight(std::get<0>(key), std::get<2>(key))
                             : f.TextWidth(std::get<0>(key), std::get<2>(key), std::get<3>(key));
    return true;
  }
  auto it = metrics_.find(key);
  if (it == metrics_.end()) {
    // No live measure is used in its place: another width could lay the text out differently and
    // lead the game away from the recording.
    Fail("a text measure the recording lacks");
    return false;
  }
  value = it->second;
  return true;
}

// Runs first in the calls that read input, so a start or end takes effect before the answer is
// chosen. The call that first sees the game started already gets a recorded answer.
void PlayingBackend::Calling() {
  switch (watch_.Look(hooks_.scene())) {
    case GameWatch::Started:
      if (state_ == State::Waiting) {
        // The start is captured afresh and compared with the recorded one, since the same input
        // leads to the same game only from the same state. Only the first start counts; once the
        // state has left Waiting, later games are played live.
        Replay now;
        hooks_.captureStart(now, watch_.startScene());
        const Start &a = now.start, &b = replay_.start;
        bool same =
            a.difficulty == b.difficulty && a.practice == b.practice && a.clockOff == b.clockOff &&
            a.seed == b.seed && a.musicOn == b.musicOn && a.fullScreen == b.fullScreen &&
            a.form == b.form &&
            std::equal(std::begin(a.rankScore), std::end(a.rankScore), std::begin(b.rankScore));
        if (!same) {
          Fail("the game starts from another state than the recorded one");
        } else {
          state_ = State::Playing;
        }
      }
      break;
    case GameWatch::Ended:
      if (state_ == State::Playing) {
        hooks_.captureOutcome(played_, watch_.entryScene());
        // Input left over means that this game ended earlier than the recorded one, so its outcome
        // does not prove the replay.
        if (!reader_.AtEnd()) {
          Fail("input goes on after the game's end");
        } else {
          state_ = State::Ended;
          if (onStop) onStop();
        }
      }
      break;
    default:
      break;
  }
  if (state_ == State::Playing && onPlaying) onPlaying(reader_.elapsed());
}

// Holds the game back until as much real time has passed since the first paced tick as in the
// recording. If playback lags behind, it returns at once and catches up.
void PlayingBackend::Pace(std::uint32_t recorded) {
  if (!paced_) {
    paced_ = true;
    realStart_ = inner().Ticks();
    recordedStart_ = recorded;
  }
  constexpr std::uint32_t kSliceMs = 5;
  for (;;) {
    platform::Event ev;
    // In a replay the game's own polls never reach the window, so its events are drained here. A
    // key, click, pad button or close request stops the playback; the rest are dropped.
    while (inner().PollEvent(ev)) {
      if (ev.type == platform::Event::KeyDown || ev.type == platform::Event::MouseDown ||
          ev.type == platform::Event::PadDown || ev.type == platform::Event::CloseRequest ||
          ev.type == platform::Event::ScreenKey) {
        Fail("stopped by the watcher");
        return;
      }
    }
    // With a first recorded tick of 1000 and now 1016, 16 ms are due. If 9 have passed, it waits
    // 5, looks at the events again and then waits the last 2. The short slices keep the window
    // responsive.
    const std::uint32_t real = inner().Ticks() - realStart_, due = recorded - recordedStart_;
    if (real >= due) return;
    inner().Delay(std::min(kSliceMs, due - real));
  }
}

std::uint32_t PlayingBackend::Ticks() {
  Calling();
  std::uint32_t t = 0;
  if (state_ == State::Playing && reader_.Ticks(t) && Check()) {
    // Pacing happens only when the game asks for the time. If the watcher stops it there, this
    // call still returns the recorded tick and later ones the live clock.
    if (watching_) Pace(t);
    return t;
  }
  Check();
  return inner().Ticks();
}

std::int64_t PlayingBackend::CalendarSeconds() {
  Calling();
  std::uint8_t small = 0;
  std::int64_t v = 0;
  if (state_ == State::Playing && reader_.Values(Call::Calendar, small, &v, 1)) return v;
  Check();
  return inner().CalendarSeconds();
}

void PlayingBackend::Delay(std::uint32_t ms) {
  Calling();
  // In a replay the game's waits are skipped: its time comes from the recorded ticks, and Pace
  // does the waiting when someone watches.
  if (state_ != State::Playing) inner().Delay(ms);
}

bool PlayingBackend::PollEvent(platform::Event& ev) {
  Calling();
  if (state_ != State::Playing) return inner().PollEvent(ev);
  bool got = false;
  // The length limit is tested here as well as in Ticks. The second Check, in the return, reports
  // a reader error when the read itself failed.
  if (!reader_.Event(Call::Poll, got, ev) || !Check()) return Check(), false;
  if (got && ev.type == platform::Event::CloseRequest) {
    // Closing the window ends the program, never a game that goes on to its ranking.
    Fail("a window close inside the game");
    return false;
  }
  // Before version 3 the pad's Start and Back did nothing in play; they pause now. An older
  // game gets them as the button of no meaning they then were (X does nothing in play).
  if (got && recordedVersion() < 3 && ev.type == platform::Event::PadDown &&
      (ev.pad == platform::PadButton::Start || ev.pad == platform::PadButton::Back) &&
      hooks_.scene() == Scene::Play) {
    ev.pad = platform::PadButton::X;
  }
  return got;
}

void PlayingBackend::WaitEvent(std::uint32_t timeoutMs) {
  Calling();
  // Returns at once in a replay, because the next event comes from the stream and not from the
  // window.
  if (state_ != State::Playing) inner().WaitEvent(timeoutMs);
}

bool PlayingBackend::TakeMouseEvent(platform::Event& ev) {
  Calling();
  if (state_ != State::Playing) return inner().TakeMouseEvent(ev);
  bool got = false;
  if (!reader_.Event(Call::TakeMouse, got, ev)) return Check(), false;
  return got;
}

bool PlayingBackend::CursorInClient(int& x, int& y) {
  Calling();
  if (state_ != State::Playing) return inner().CursorInClient(x, y);
  bool in = false;
  if (!reader_.Cursor(in, x, y)) return Check(), false;
  return in;
}

void PlayingBackend::SetCaption(const std::string& utf8) {
  Calling();
  inner().SetCaption(watching_ ? utf8 + " - リプレイ" : utf8);
}
void PlayingBackend::SetBordered(bool bordered) {
  // Toggled decides whether the window is to follow the game; when it gives none, this request and
  // the three below are dropped.
  if (platform::Window* win = Toggled()) win->SetBordered(bordered);
}
void PlayingBackend::SetAlwaysOnTop(bool onTop) {
  if (platform::Window* win = Toggled()) win->SetAlwaysOnTop(onTop);
}
void PlayingBackend::SetClientSize(int w, int h) {
  if (platform::Window* win = Toggled()) win->SetClientSize(w, h);
}
void PlayingBackend::SetPosition(int left, int top) {
  if (platform::Window* win = Toggled()) win->SetPosition(left, top);
}

void PlayingBackend::FrameExtents(int& left, int& top, int& right, int& bottom) {
  Calling();
  if (state_ != State::Playing) {
    // Zeros are set first because the backend behind may have no window of its own to fill them
    // in.
    left = top = right = bottom = 0;
    if (platform::Window* w = inner().OwnWindow()) w->FrameExtents(left, top, right, bottom);
    return;
  }
  if (!reader_.Frame(left, top, right, bottom)) {
    Check();
    left = top = right = bottom = 0;
  }
}

std::string PlayingBackend::ClipboardText() {
  Calling();
  if (state_ != State::Playing) return inner().ClipboardText();
  std::string text;
  if (!reader_.Clipboard(text)) Check();
  return text;
}

void PlayingBackend::ScreenSize(int& w, int& h) {
  Calling();
  if (state_ != State::Playing) return inner().ScreenSize(w, h);
  std::uint8_t small = 0;
  std::int64_t v[2] = {640, 480};
  if (!reader_.Values(Call::ScreenSize, small, v, 2)) Check();
  // A size out of range fails the playback, yet the caller still needs something usable to finish
  // its layout, so it gets 640 by 480.
  if (!Sizes(v, 2)) v[0] = 640, v[1] = 480;
  w = static_cast<int>(v[0]), h = static_cast<int>(v[1]);
}

int PlayingBackend::BitsPerPixel() {
  Calling();
  if (state_ != State::Playing) return inner().BitsPerPixel();
  std::uint8_t small = 0;
  std::int64_t v = 32;
  if (!reader_.Values(Call::BitsPerPixel, small, &v, 1)) Check();
  if (!Sizes(&v, 1)) v = 32;
  return static_cast<int>(v);
}

bool PlayingBackend::CurrentMode(platform::DisplayMode& mode) {
  Calling();
  if (state_ != State::Playing) return inner().CurrentMode(mode);
  std::uint8_t small = 0;
  std::int64_t v[3] = {};
  // On an unreadable or out-of-range record the caller's mode is left untouched; it is filled only
  // after both tests.
  if (!reader_.Values(Call::CurrentMode, small, v, 3)) return Check(), false;
  if (!Sizes(v, 3)) return false;
  mode.width = static_cast<int>(v[0]);
  mode.height = static_cast<int>(v[1]);
  mode.bitsPerPixel = static_cast<int>(v[2]);
  return small != 0;
}

bool PlayingBackend::SwitchMode(const platform::DisplayMode& mode) {
  Calling();
  if (state_ != State::Playing) return inner().SwitchMode(mode);
  std::uint8_t small = 0;
  // The screen is not switched in a replay. The game is only told whether the switch worked when
  // it was recorded.
  if (!reader_.Values(Call::SwitchMode, small, nullptr, 0)) return Check(), false;
  return small != 0;
}

bool PlayingBackend::RestoreMode() {
  Calling();
  if (state_ != State::Playing) return inner().RestoreMode();
  std::uint8_t small = 0;
  if (!reader_.Values(Call::RestoreMode, small, nullptr, 0)) return Check(), false;
  return small != 0;
}

void PlayingBackend::ShowError(const std::string& title, const std::string& message) {
  Calling();
  // What the recorded game was told (a tune it could not open) would hold a watcher's
  // playback behind a box; the watcher reads it on the terminal.
  if (watching_ && state_ == State::Playing) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
    return;
  }
  inner().ShowError(title, message);
}

std::unique_ptr<platform::MidiDevice> PlayingBackend::CreateMidiDevice() {
  Calling();
  // The real device is wrapped even before a game starts, since the wrapper decides at each call
  // whether to use the recording.
  return std::make_unique<PlayingMidi>(inner().CreateMidiDevice(), this);
}

platform::FontEngine& PlayingBackend::Fonts() {
  return *measures_;
}

// ---- Nothing behind ----

std::unique_ptr<platform::MidiDevice> NullBackend::CreateMidiDevice() {
  return std::make_unique<NullMidi>();
}

platform::FontEngine& NullBackend::Fonts() {
  // One shared object that lasts as long as the program, so the returned reference stays valid.
  static NullFonts fonts;
  return fonts;
}

}  // namespace replay

// Platform decorators that record a game and play it back, and a platform with nothing behind
// it for playing where nobody looks.
//
// A game is everything from the press on a difficulty (the title's scene turning busy) to the
// first call made in a scene outside play and name entry (the ranking after the game, or the
// title when an error stopped it). In between, the recorder writes down every answer the game
// gets that can differ between runs: tick readings, events, the pointer, the window's frame,
// the clipboard, the display, the tune device's state, and the text measures. The player gives
// the same answers in the same order, so the game runs the same, frame for frame.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "app/scenes.h"
#include "platform/backend.h"
#include "platform/fonts.h"
#include "platform/forwarding.h"
#include "platform/headless/files.h"
#include "replay/format.h"
#include "replay/stream.h"

namespace replay {

// What the decorators need to know of the game; FormHooks() gives the main form's.
struct GameHooks {
  std::function<Scene()> scene;
  // At the press: the identity and start state (all but the first tick); `from` is the scene
  // the press was made in (the title, or practice).
  std::function<void(Replay&, Scene from)> captureStart;
  // At the end; entryScene is the name-entry scene the game passed through, or None.
  std::function<void(Outcome&, Scene entryScene)> captureOutcome;
  // The byte limit of the field a paste goes to (0: none): a recording keeps only what such a
  // field can act on of the clipboard.
  std::function<int()> pasteLimit;
};

// The longest game the rules allow, from the press to the ranking: the clock gives at most
// 10 + 25 x 5 seconds of play; each stage's answer sound, the doors, the end pictures and the
// all-clear tune (waited for at most 62 s) add under two minutes; name entry may take ten.
constexpr std::uint64_t kMaxGameMs = (135 + 120 + 600) * 1000ull;

// Follows the scene from call to call and says when a game starts and ends.
class GameWatch {
 public:
  enum Change { None, Started, Ended };
  Change Look(Scene scene);
  bool inGame() const { return inGame_; }
  Scene entryScene() const { return entryScene_; }
  Scene startScene() const { return startScene_; }

 private:
  Scene last_ = Scene::None;
  bool inGame_ = false;
  Scene entryScene_ = Scene::None;
  Scene startScene_ = Scene::None;
};

using MetricKey = std::tuple<bool, bool, int, std::string>;  // fixed, line height, px, text

class RecordingBackend : public platform::ForwardingBackend {
 public:
  RecordingBackend(std::unique_ptr<platform::Backend> inner, GameHooks hooks);
  ~RecordingBackend() override;

  // Called with each game that reached its end.
  std::function<void(const Replay&)> onFinished;
  // Asked as a game starts, before anything of it is kept: a seed given from outside (a world
  // ranking's issued game) for the difficulty pressed, or none to play on the game's own
  // numbers. The generator is set to it, and the replay keeps it.
  std::function<std::optional<std::uint32_t>(int difficulty)> seedAtPress;
  // Told as a day's game starts, with its seed (the day's own, which nothing changes): a
  // world ranking's daily game of the same day goes with it.
  std::function<void(std::uint32_t seed)> dailyAtPress;
  // The last game that reached its end, once.
  std::optional<Replay> TakeFinished();
  bool recording() const { return writer_.has_value(); }

  std::uint32_t Ticks() override;
  std::int64_t CalendarSeconds() override;
  bool PollEvent(platform::Event& ev) override;
  bool TakeMouseEvent(platform::Event& ev) override;
  bool CursorInClient(int& x, int& y) override;
  void FrameExtents(int& left, int& top, int& right, int& bottom) override;
  std::string ClipboardText() override;
  void ScreenSize(int& w, int& h) override;
  int BitsPerPixel() override;
  bool CurrentMode(platform::DisplayMode& mode) override;
  bool SwitchMode(const platform::DisplayMode& mode) override;
  bool RestoreMode() override;
  std::unique_ptr<platform::MidiDevice> CreateMidiDevice() override;
  platform::FontEngine& Fonts() override;

  // For the tune device and the text measures.
  StreamWriter* writer() { return writer_ ? &*writer_ : nullptr; }
  void Measured(const MetricKey& key, int value);

 private:
  class Measures;
  void Calling() override;
  GameHooks hooks_;
  GameWatch watch_;
  Replay game_;
  std::optional<StreamWriter> writer_;
  std::map<MetricKey, int> metrics_;
  bool overflow_ = false;
  std::optional<Replay> finished_;
  std::unique_ptr<Measures> measures_;
};

class PlayingBackend : public platform::ForwardingBackend {
 public:
  enum class State { Waiting, Playing, Ended, Failed };
  // Plays r back from the press on; before and after the game, calls go to inner. While
  // playing, waits return at once, and pictures, sounds and text drawing still go to inner.
  PlayingBackend(std::unique_ptr<platform::Backend> inner, const Replay& r, GameHooks hooks);
  ~PlayingBackend() override;

  State state() const { return state_; }
  const std::string& reason() const { return reason_; }
  // The outcome as played, once ended.
  const Outcome& played() const { return played_; }
  std::uint64_t playedMs() const { return reader_.elapsed(); }
  // Called once when the game ends or the replay fails.
  std::function<void()> onStop;
  // Called at each call of the game while it plays, with the recorded time since the press.
  std::function<void(std::uint64_t elapsedMs)> onPlaying;
  // The calls of the records ahead, for matching the loop the press came from.
  bool PeekCall(std::size_t ahead, Call& c) const { return reader_.PeekCall(ahead, c); }
  void Fail(const std::string& why);
  // For a player watching: the recorded clock is held to the real one, the caption says it is
  // a replay, and any key, click or tap of the watcher (or a close) stops the playback.
  void Watch() { watching_ = true; }
  bool playing() {
    Calling();
    return state_ == State::Playing;
  }
  StreamReader& reader() { return reader_; }
  // The format version of the replay played: a call added to the game in a later version has
  // no record in an older replay, and is answered as the older game had it (replay-format.md).
  std::uint16_t recordedVersion() const { return replay_.version; }
  // A text measure from the recording; false (and the replay failed) when it has none.
  bool Measure(const MetricKey& key, int& value);

  std::uint32_t Ticks() override;
  std::int64_t CalendarSeconds() override;
  void Delay(std::uint32_t ms) override;
  bool PollEvent(platform::Event& ev) override;
  void WaitEvent(std::uint32_t timeoutMs) override;
  bool TakeMouseEvent(platform::Event& ev) override;
  bool CursorInClient(int& x, int& y) override;
  void SetCaption(const std::string& utf8) override;
  void SetBordered(bool bordered) override;
  void SetAlwaysOnTop(bool onTop) override;
  void SetClientSize(int w, int h) override;
  void SetPosition(int left, int top) override;
  void FrameExtents(int& left, int& top, int& right, int& bottom) override;
  std::string ClipboardText() override;
  void ScreenSize(int& w, int& h) override;
  int BitsPerPixel() override;
  bool CurrentMode(platform::DisplayMode& mode) override;
  bool SwitchMode(const platform::DisplayMode& mode) override;
  bool RestoreMode() override;
  void ShowError(const std::string& title, const std::string& message) override;
  std::unique_ptr<platform::MidiDevice> CreateMidiDevice() override;
  platform::FontEngine& Fonts() override;

 private:
  class Measures;
  void Calling() override;
  bool Check();  // after a read: false once the replay failed
  bool Sizes(const std::int64_t* v, int n);
  void Pace(std::uint32_t recorded);
  // While watched, the recorded screen toggles leave the watcher's window where it is.
  platform::Window* Toggled() {
    Calling();
    return watching_ && state_ == State::Playing ? nullptr : inner().OwnWindow();
  }
  bool watching_ = false, paced_ = false;
  std::uint32_t realStart_ = 0, recordedStart_ = 0;
  const Replay& replay_;
  GameHooks hooks_;
  GameWatch watch_;
  State state_ = State::Waiting;
  std::string reason_;
  StreamReader reader_;
  std::map<MetricKey, int> metrics_;
  Outcome played_;
  std::unique_ptr<Measures> measures_;
};

// No window, no sound, no faces: a clock moved only by waits, no input, text of no size.
class NullBackend : public platform::Backend {
 public:
  explicit NullBackend(std::string programPath) : programPath_(std::move(programPath)) {}
  std::uint32_t now = 0;
  std::vector<std::string> errors;

  std::uint32_t Ticks() override { return now; }
  std::int64_t CalendarSeconds() override { return 0; }
  void Delay(std::uint32_t ms) override { now += ms; }
  bool PollEvent(platform::Event&) override { return false; }
  void WaitEvent(std::uint32_t timeoutMs) override { now += timeoutMs; }
  bool TakeMouseEvent(platform::Event&) override { return false; }
  bool CursorInClient(int&, int&) override { return false; }
  platform::Window* OwnWindow() override { return nullptr; }
  void SetCaption(const std::string&) override {}
  void ShowWindow() override {}
  void Present(const platform::TBitmap&) override {}
  void StartTextInput(int, int, int, int) override {}
  void StopTextInput() override {}
  std::string ClipboardText() override { return {}; }
  void ScreenSize(int& w, int& h) override { w = 640, h = 480; }
  int BitsPerPixel() override { return 32; }
  bool CurrentMode(platform::DisplayMode&) override { return false; }
  bool SwitchMode(const platform::DisplayMode&) override { return false; }
  bool RestoreMode() override { return false; }
  void ShowError(const std::string& title, const std::string& message) override {
    errors.push_back(title + ": " + message);
  }
  bool PlayWave(const std::string&, const unsigned char*, std::size_t, bool) override {
    return true;
  }
  std::unique_ptr<platform::MidiDevice> CreateMidiDevice() override;
  platform::FontEngine& Fonts() override;
  // The game's files from the disk; what it writes stays in memory.
  platform::FileStore& Files() override { return files_; }
  std::string ProgramPath() override { return programPath_; }

 private:
  std::string programPath_;
  platform::headless::MemoryFiles files_;
};

}  // namespace replay

// The platform with no window, screen, sound device or installed face: a clock its owner
// advances, a cursor its owner places, a queue of timed input events, and recorders of what
// the game asks of the system (effects, music, display switches, error boxes, pictures shown).
// Tests, benchmarks and replays drive the game on it. Text is measured and drawn by the engine
// its creator chooses: SDL_ttf (TtfFonts(), for pictures that match the desktop's),
// stb_truetype (CreateStbFonts()), or the measuring-only engine (the default).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/fonts.h"
#include "platform/headless/files.h"

namespace platform {
namespace headless {

struct SoundCall {
  std::string name;
  bool sync;
  std::uint32_t tick;
};

struct WindowState {
  std::string caption;
  bool bordered = true;
  bool onTop = false;
  int clientW = 0, clientH = 0;
  int left = 0, top = 0;
  bool shown = false;
  bool hasIcon = false;
};

// Widths and heights only, from the faces' proportions (an em per full-width character, half
// an em per ASCII one, a line one em high); draws nothing. For runs whose pictures no one
// looks at.
std::unique_ptr<FontEngine> CreateMeasuringFonts();

class HeadlessBackend : public Backend, public Window {
 public:
  // Text by the measuring-only engine.
  HeadlessBackend();
  // Text by an engine the backend owns, or by one that outlives it.
  explicit HeadlessBackend(std::unique_ptr<FontEngine> fonts);
  explicit HeadlessBackend(FontEngine& fonts);

  // Clock.
  std::uint32_t now = 1000;
  std::int64_t calendar = 1700000000;
  // Every WaitEvent and Delay advances the clock; frames cost this much drawing time too.
  std::uint32_t Ticks() override { return now; }
  std::int64_t CalendarSeconds() override { return calendar; }
  void Delay(std::uint32_t ms) override;

  // Input: events become due at a tick; PollEvent hands out the due ones in order.
  void Queue(const Event& ev, std::uint32_t at);
  void QueueNow(const Event& ev) { Queue(ev, now); }
  void Click(int x, int y, std::uint32_t at, int clicks = 1);  // move, press and release
  void CloseWindow(std::uint32_t at);
  void Type(const std::string& utf8, std::uint32_t at);
  void PressKey(Key key, std::uint32_t at);
  // A key held down: the press, then the desktop's repeats every intervalMs after delayMs.
  void HoldKey(Key key, std::uint32_t at, std::uint32_t heldMs, std::uint32_t delayMs = 500,
               std::uint32_t intervalMs = 33);
  // A game controller: plugged in, buttons pressed and released, the left stick moved.
  void PlugPad(std::uint32_t at, int device = 0);
  void UnplugPad(std::uint32_t at, int device = 0);
  void PadPress(PadButton b, std::uint32_t at, std::uint32_t heldMs = 50);
  void PadStick(PadAxis axis, int value, std::uint32_t at);
  bool PollEvent(Event& ev) override;
  void WaitEvent(std::uint32_t timeoutMs) override;
  bool TakeMouseEvent(Event& ev) override;
  std::size_t PendingEvents() const { return queue_.size(); }
  int mouseFlushes = 0;  // times the queue was found free of mouse input

  // Called at every WaitEvent with the clock already advanced: tests act here, between frames.
  std::function<void()> onWait;

  // Cursor.
  bool cursorIn = false;
  int cursorX = -1, cursorY = -1;
  void MoveCursor(int x, int y) { cursorIn = true, cursorX = x, cursorY = y; }
  void CursorAway() { cursorIn = false; }
  bool CursorInClient(int& x, int& y) override;

  // Window.
  WindowState window;
  int frameLeft = 0, frameTop = 0, frameRight = 0, frameBottom = 0;
  int presents = 0;
  std::function<void(const TBitmap&)> onPresent;
  Window* OwnWindow() override { return this; }
  void SetCaption(const std::string& utf8) override { window.caption = utf8; }
  void SetIcon(int, int, const unsigned char*) override { window.hasIcon = true; }
  void SetBordered(bool b) override;
  void SetAlwaysOnTop(bool t) override { window.onTop = t; }
  void SetClientSize(int w, int h) override { window.clientW = w, window.clientH = h; }
  void SetPosition(int l, int t) override { window.left = l, window.top = t; }
  void FrameExtents(int& l, int& t, int& r, int& b) override;
  void ShowWindow() override { window.shown = true; }
  void Present(const TBitmap& picture) override;

  // Text input.
  bool textInput = false;
  int textRect[4] = {0, 0, 0, 0};
  std::string clipboard;
  void StartTextInput(int x, int y, int w, int h) override;
  void StopTextInput() override { textInput = false; }
  std::string ClipboardText() override { return clipboard; }

  // Display.
  int desktopW = 1920, desktopH = 1080, depth = 32;
  bool switched = false;
  bool refuseSwitch = false, refuseEnum = false, refuseRestore = false;
  std::vector<std::string> displayLog;  // "switch 640x480x32", "restore"
  void ScreenSize(int& w, int& h) override;
  int BitsPerPixel() override { return depth; }
  bool CurrentMode(DisplayMode& mode) override;
  bool SwitchMode(const DisplayMode& mode) override;
  bool RestoreMode() override;

  // Errors.
  std::vector<std::string> errors;  // "title|message"
  void ShowError(const std::string& title, const std::string& message) override;

  // Sound. A synchronous effect advances the clock by its length.
  std::vector<SoundCall> sounds;
  bool PlayWave(const std::string& name, const unsigned char* data, std::size_t size,
                bool sync) override;
  std::vector<std::string> SoundNames() const;

  // Music: every device call lands in midiLog ("open <path>", "play", "stop", "notify off",
  // "close", "mode"). Opening a path in failingTunes fails; a tune plays tuneMs after play.
  std::vector<std::string> midiLog;
  std::set<std::string> failingTunes;
  std::uint32_t tuneMs = 3000;
  bool tuneNeverEnds = false;
  std::unique_ptr<MidiDevice> CreateMidiDevice() override;

  FontEngine& Fonts() override { return *fonts_; }

  // Files: in memory unless the owner installs another store.
  MemoryFiles memory;
  void UseFiles(std::unique_ptr<FileStore> store) { otherFiles_ = std::move(store); }
  FileStore& Files() override { return otherFiles_ ? *otherFiles_ : memory; }

  // Where the game looks for its pictures and tunes: the folder of this path.
  std::string programPath;
  std::string ProgramPath() override { return programPath; }

 private:
  struct Timed {
    std::uint32_t at;
    std::uint64_t seq;
    Event ev;
  };
  std::deque<Timed> queue_;
  std::uint64_t seq_ = 0;
  std::unique_ptr<FontEngine> ownedFonts_;
  std::unique_ptr<FileStore> otherFiles_;
  FontEngine* fonts_;
};

// Installs `backend` as the platform's backend and returns it (owned by the platform).
HeadlessBackend& Install(std::unique_ptr<HeadlessBackend> backend);

}  // namespace headless
}  // namespace platform

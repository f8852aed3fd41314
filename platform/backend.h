// The operating-system services under the platform layer. The desktop runs them on SDL2
// (platform/sdl/), the browser on its own APIs (platform/web/); tests, benchmarks and replays
// run with no window on platform/headless/.
// Everything above this interface is shared by all of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class TBitmap;
class FontEngine;
class FileStore;

enum class Key {
  Unknown,
  Return,
  Backspace,
  Delete,
  Left,
  Right,
  Home,
  End,
  Paste,
  Escape,
  Up,
  Down,
  PageUp,
  PageDown,
  Space,
  // Letters and digits by the key's own name; what each one does is the game's. The values
  // are stored in replays, so a new key comes last.
  Z,
  // The digits of the top row and of the keypad alike.
  Digit1,
  Digit2,
  Digit3,
  W,
  // The help scene (F1, and ? where the keyboard has it) and the pause in play.
  F1,
  Question,
  P,
  // The world ranking's setup.
  S,
  // The title's way to practice, and the practice menu's clock switch.
  L,
  C,
  // A finished game's review, and its exports of this game's pairs and of the drill list.
  R,
  E,
  D,
};
// The highest key value, the bound a stored event is checked against.
constexpr Key kLastKey = Key::D;

// Buttons of a game controller, by their place on a standard pad.
enum class PadButton {
  None,
  A,
  B,
  X,
  Y,
  Back,
  Start,
  LeftShoulder,
  RightShoulder,
  Up,
  Down,
  Left,
  Right,
};
enum class PadAxis { None, LeftX, LeftY };

struct Event {
  enum Type {
    None,
    CloseRequest,  // the window's close command
    MouseMove,
    MouseDown,
    MouseUp,
    MouseWheel,
    KeyDown,
    TextInput,    // committed text, UTF-8
    TextEditing,  // input-method composition in progress, UTF-8
    Expose,       // the window needs its last picture again
    ScreenKey,    // F11 or Alt+Return: between the window and full screen
    PadDown,      // a game controller's button pressed
    PadUp,
    PadMotion,  // a stick axis moved: value -32768 (left, up) to 32767
    PadAdded,   // a game controller was plugged in (or found at start)
    PadRemoved,
  };
  Type type = None;
  int x = 0, y = 0;  // picture coordinates, for mouse events
  int button = 0;    // 1 = left
  int clicks = 1;    // MouseDown: presses in quick succession, 2 for a double-click
  Key key = Key::Unknown;
  std::string text;
  int cursor = 0;       // caret within a composition, in characters
  bool repeat = false;  // a key held down, repeated at the desktop's rate
  PadButton pad = PadButton::None;
  PadAxis axis = PadAxis::None;
  int value = 0;
  int device = 0;  // which controller, for pad events
};

// One MIDI sequencer device playing one Standard MIDI file.
class MidiDevice {
 public:
  virtual ~MidiDevice() = default;
  // Loads the file whatever its extension. On failure returns false and a reason.
  virtual bool Open(const std::string& path, std::string& error) = 0;
  virtual void Close() = 0;
  virtual void Play() = 0;  // from the current position to the end, returns at once
  virtual void Stop() = 0;  // keeps the position reached
  virtual void Rewind() = 0;
  virtual bool Playing() = 0;
  virtual bool AtEnd() = 0;
  virtual void SetNotify(bool /*on*/) {}
  // Playing time of the open tune where the device knows it (a rendered recording); 0 lets
  // the player read it from the file.
  virtual std::uint32_t LengthMs() { return 0; }
  // After a failed Open: the machine has no sound output at all, so no tune will play.
  virtual bool NoOutput() { return false; }
};

struct DisplayMode {
  int width = 0, height = 0, bitsPerPixel = 0;
};

// What the platform gives, in four parts a caller can take one at a time.

// The clock and the input queue.
class Events {
 public:
  virtual ~Events() = default;

  // Clock: unsigned 32-bit milliseconds that wrap; calendar seconds.
  virtual std::uint32_t Ticks() = 0;
  virtual std::int64_t CalendarSeconds() = 0;
  // Blocks without handling input (used only where the game must not handle it); the window
  // system's own traffic (pings, exposure) is still answered meanwhile.
  virtual void Delay(std::uint32_t ms) = 0;

  virtual bool PollEvent(Event& ev) = 0;
  // Returns when an event waits or after timeoutMs; takes no event from the queue.
  virtual void WaitEvent(std::uint32_t timeoutMs) = 0;
  // Takes the first queued mouse move, press, release or wheel turn out of the queue, leaving
  // everything else in place; false when none waits.
  virtual bool TakeMouseEvent(Event& ev) = 0;
  // Pointer in picture coordinates; false when it is not over the window.
  virtual bool CursorInClient(int& x, int& y) = 0;

  // Text input for the name field: rectangle in picture coordinates (for the candidate window).
  virtual void StartTextInput(int x, int y, int w, int h) = 0;
  virtual void StopTextInput() = 0;
};

// A window of the desktop's own around the picture. Geometry is in (virtual) screen pixels;
// position is the outer top-left.
class Window {
 public:
  virtual ~Window() = default;
  virtual void SetIcon(int w, int h, const unsigned char* rgba) = 0;
  virtual void SetBordered(bool bordered) = 0;
  virtual void SetAlwaysOnTop(bool onTop) = 0;
  virtual void SetClientSize(int w, int h) = 0;
  virtual void SetPosition(int left, int top) = 0;
  // Widths of the frame the window system adds around the client area (0 when borderless).
  virtual void FrameExtents(int& left, int& top, int& right, int& bottom) = 0;
};

// Where the picture shows: its caption, the picture, and the display under it.
class Screen {
 public:
  virtual ~Screen() = default;
  // The window around the picture; none where a page holds it.
  virtual Window* OwnWindow() = 0;
  virtual void SetCaption(const std::string& utf8) = 0;
  // The picture starts to show: the window appears (where there is one).
  virtual void ShowWindow() = 0;
  // Shows a whole client picture.
  virtual void Present(const TBitmap& picture) = 0;

  // Display: the size reported now (640 by 480 while switched), colour depth, and the switch.
  virtual void ScreenSize(int& w, int& h) = 0;
  virtual int BitsPerPixel() = 0;
  virtual bool CurrentMode(DisplayMode& mode) = 0;
  virtual bool SwitchMode(const DisplayMode& mode) = 0;
  virtual bool RestoreMode() = 0;
};

class Sound {
 public:
  virtual ~Sound() = default;
  // One WAVE file from memory, asynchronous or until its end (waited for as Delay waits).
  // False when unplayable.
  virtual bool PlayWave(const std::string& name, const unsigned char* data, std::size_t size,
                        bool sync) = 0;
  virtual std::unique_ptr<MidiDevice> CreateMidiDevice() = 0;
};

// The rest of the system: faces, files, the program's path, the clipboard, the error box.
class Services {
 public:
  virtual ~Services() = default;
  // The two Japanese faces, drawn the platform's way.
  virtual FontEngine& Fonts() = 0;
  // Reading and replacing files.
  virtual FileStore& Files() = 0;
  // Full path of the running executable.
  virtual std::string ProgramPath() = 0;
  virtual std::string ClipboardText() = 0;
  // Puts UTF-8 text on the clipboard when the player asks for it, never within a game: it is no
  // input, so no replay holds it. False where there is no clipboard.
  virtual bool SetClipboardText(const std::string& utf8) {
    (void)utf8;
    return false;
  }
  // Error box with a stop icon; returns when dismissed.
  virtual void ShowError(const std::string& titleUtf8, const std::string& messageUtf8) = 0;
};

class Backend : public Events, public Screen, public Sound, public Services {};

Backend& Os();
void SetBackend(std::unique_ptr<Backend> backend);
// Takes the installed backend out (none is installed afterwards), to be put back with
// SetBackend: another one may stand in for it meanwhile.
std::unique_ptr<Backend> TakeBackend();
// Creates the SDL implementation (defined in the desktop's platform library only).
std::unique_ptr<Backend> CreateSdlBackend();

}  // namespace platform

// Drives the real program in a private Xvfb: processes, windows, pixels, pointer and keys.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct _XDisplay;

namespace e2e {

// An X window id (kept free of Xlib, whose macros clash with GoogleTest).
using WindowId = unsigned long;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
  bool operator!=(const Rgb& o) const { return !(*this == o); }
};

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kAqua{0, 255, 255};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kGrey{128, 128, 128};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kLime{0, 255, 0};

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

// A picture: a screenshot of the client area, or a BMP file.
struct Picture {
  int width = 0, height = 0;
  std::vector<Rgb> px;

  bool Empty() const { return px.empty(); }
  Rgb At(int x, int y) const { return px[static_cast<std::size_t>(y) * width + x]; }
  int Count(const Rect& r, const Rgb& c) const;
  int CountDistinct() const;
  // Pixels inside r that differ between the two pictures.
  int Differences(const Picture& o, const Rect& r) const;
  bool SavePpm(const std::string& path) const;  // for a look at a failure
};

// Loads an uncompressed 24- or 32-bit BMP; an empty picture when it cannot.
Picture LoadBmp(const std::string& path);

// Polls pred every stepMs until it holds or timeoutMs has passed; returns its last answer.
bool WaitUntil(const std::function<bool()>& pred, int timeoutMs, int stepMs = 20);
inline void SleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
long long NowMs();

// Path of the Xvfb binary, empty when it is not installed.
std::string FindXvfb();

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);  // whole file, empty when missing
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
void CopyFile(const std::string& from, const std::string& to);

// A child process. It dies with the test process, and is killed when this goes away.
class Child {
 public:
  Child() = default;
  ~Child() { Kill(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // env entries replace or add to the test's own environment; "NAME" alone removes one.
  bool Start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             const std::string& cwd, int keepFd = -1);
  pid_t pid() const { return pid_; }
  bool Running();
  // The exit code once the process has ended within timeoutMs; -signal when killed by one.
  std::optional<int> WaitExit(int timeoutMs);
  void Kill();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// A private X server on a display number of its own, with one client connection.
class XServer {
 public:
  XServer() = default;
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool Start(std::string& error);
  std::string screen = "1024x768";  // size of the screen Start makes
  // Ends the server under its clients, as a crashed or closed display would.
  void Stop();
  const std::string& name() const { return name_; }  // ":N"
  _XDisplay* dpy() const { return dpy_; }            // for Xlib calls of a test's own

  // Runs openbox on this server until Stop, and waits until it manages windows; false with
  // a reason when it cannot.
  bool StartWindowManager(std::string& error);
  // Waits until the window manager has handled every request made of it before this call (it
  // handles them in turn, and here answers one of its own); false after timeoutMs.
  bool SyncWindowManager(int timeoutMs);

  // Mapped children of the root, bottom to top.
  std::vector<WindowId> ViewableTopLevels();
  // Mapped windows at any depth: a window manager puts the clients inside frames of its own.
  std::vector<WindowId> ViewableWindows();
  // The frame a window manager drew around w (_NET_FRAME_EXTENTS); false when there is none.
  bool FrameExtents(WindowId w, int& left, int& top, int& right, int& bottom);
  // Sends w a window manager's ping; milliseconds until its owner answered, -1 after timeoutMs.
  long long PingMs(WindowId w, int timeoutMs);
  std::string WindowName(WindowId w);  // UTF-8, from _NET_WM_NAME or WM_NAME
  pid_t WindowPid(WindowId w);         // from _NET_WM_PID, -1 when unset
  bool Geometry(WindowId w, Rect& r);  // position on the root and size of the window
  Picture Grab(WindowId w);            // empty when the window is gone

  // Pointer and keys go through XTest, as a user's would.
  void MovePointer(WindowId w, int x, int y);  // x, y in the window's own coordinates
  void Click();                                // left button down and up
  void TypeText(const std::string& ascii);     // letters, digits and blanks
  void PressKey(const char* keys);             // e.g. "Return", or "Control_L+j" for a chord
  void Focus(WindowId w);
  // The X resources clients read when they connect (the root's RESOURCE_MANAGER).
  void SetResources(const std::string& text);
  // Whether a window manager framed w (its parent is no longer the root).
  bool Framed(WindowId w);
  // Asks for a new size of w, as a player dragging its border would get.
  void Resize(WindowId w, int width, int height);
  // A plain window of the test's own, mapped on top of the others at r.
  WindowId CoverWith(const Rect& r);
  // What a window manager sends when the user closes a window.
  void SendDeleteWindow(WindowId w);

 private:
  void KeyStroke(unsigned int keycode);

  Child server_;
  Child manager_;            // declared after the server: it ends first
  unsigned long probe_ = 0;  // an unmapped window whose frame SyncWindowManager asks for
  _XDisplay* dpy_ = nullptr;
  std::string name_;
};

// The game running in an XServer, started in a working folder of its own.
class Game {
 public:
  Game(XServer& x, std::string workDir, std::string runtimeDir, std::string exe = MIKIWAME_EXE)
      : x_(x),
        workDir_(std::move(workDir)),
        runtimeDir_(std::move(runtimeDir)),
        exe_(std::move(exe)) {}

  // env adds to or replaces the game's environment, as for Child::Start.
  bool Start(const std::map<std::string, std::string>& env = {});
  std::vector<std::string> args;  // given to the game after its name
  Child& process() { return child_; }
  pid_t pid() const { return child_.pid(); }

  // The game's main window once it is mapped at its full client size; 0 on time-out.
  WindowId WaitWindow(int timeoutMs = 10000);
  WindowId window() const { return window_; }
  // A mapped top-level window other than the main window: the error box.
  WindowId WaitOtherWindow(int timeoutMs);

  // What the window shows, as the 640 by 480 picture when SetView says it is enlarged.
  Picture Shot();
  Picture RawShot() { return x_.Grab(window_); }
  // The picture lies at box on the window, num / 40 device pixels a picture pixel: Shot and
  // Move then speak of picture pixels (each seen at the device pixel holding its centre).
  void SetView(const Rect& box, int num) { viewBox_ = box, viewNum_ = num; }
  // Polls screenshots until pred holds for one of them; that one is returned (empty if never).
  Picture WaitShot(const std::function<bool(const Picture&)>& pred, int timeoutMs);

  void Move(int x, int y);
  // Points at (x, y), waits until a frame on screen satisfies hovered, then clicks: a click acts
  // on the hover of the frame on screen. False when the hover never showed.
  bool ClickWhen(int x, int y, const std::function<bool(const Picture&)>& hovered,
                 int timeoutMs = 3000);
  void Close() { x_.SendDeleteWindow(window_); }

  const std::string& workDir() const { return workDir_; }

 private:
  XServer& x_;
  std::string workDir_, runtimeDir_, exe_;
  Child child_;
  WindowId window_ = 0;
  Rect viewBox_;
  int viewNum_ = 0;  // 0: the window is the picture
};

}  // namespace e2e

/*
 * Runs the game as a child process on a private virtual X server and plays it from outside, with
 * synthetic pointer and key events going in and window contents coming back as pictures.
 * XServer::Start comes first: it finds the display's name, which Game::Start then puts in the
 * child's environment. After that WaitWindow has to find the game's window before shots and moves
 * mean anything. Waiting is done by polling a condition through WaitUntil, and a failure mostly
 * shows as an empty picture, a zero window or an empty optional. X errors are swallowed
 * process-wide, so callers go by return values.
 */
#include "e2e/x11_harness.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

// POSIX leaves this declaration to the program; Child::Start copies the inherited environment from
// it.
extern char** environ;

namespace e2e {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Pictures

int Picture::Count(const Rect& r, const Rgb& c) const {
  // The rectangle is clipped to the picture, so parts outside count nothing: x -10 with width 20
  // looks at columns 0 to 9.
  int n = 0;
  for (int y = std::max(0, r.y); y < std::min(height, r.y + r.h); ++y)
    for (int x = std::max(0, r.x); x < std::min(width, r.x + r.w); ++x)
      if (At(x, y) == c) ++n;
  return n;
}

int Picture::CountDistinct() const {
  std::set<std::uint32_t> seen;
  // Packs a colour into one integer so that the set can order it: 255, 128, 0 becomes 0xFF8000.
  for (const Rgb& p : px) seen.insert((p.r << 16) | (p.g << 8) | p.b);
  return static_cast<int>(seen.size());
}

int Picture::Differences(const Picture& o, const Rect& r) const {
  // Pictures of unlike size count as different in the whole rectangle, unclipped: 640 by 480 gives
  // 307200, so a "has it changed" test succeeds after a resize.
  if (o.width != width || o.height != height) return r.w * r.h;
  int n = 0;
  for (int y = std::max(0, r.y); y < std::min(height, r.y + r.h); ++y)
    for (int x = std::max(0, r.x); x < std::min(width, r.x + r.w); ++x)
      if (At(x, y) != o.At(x, y)) ++n;
  return n;
}

bool Picture::SavePpm(const std::string& path) const {
  // An empty picture fails before the file is opened, so an existing file at that path is left
  // alone.
  if (Empty()) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "P6\n" << width << " " << height << "\n255\n";
  for (const Rgb& p : px)
    out << static_cast<char>(p.r) << static_cast<char>(p.g) << static_cast<char>(p.b);
  return static_cast<bool>(out);
}

namespace {

// Reads a little-endian number from its highest byte down: 36 00 00 00 (hex) gives 54. The cast to
// an unsigned byte keeps values above 127 from being sign-extended into the upper bits. The caller
// must have checked that the bytes exist.
std::uint32_t Le(const std::string& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
  return v;
}

}  // namespace

// Reads uncompressed 24 or 32 bit bitmaps; a missing file or any other format gives an empty
// picture.
Picture LoadBmp(const std::string& path) {
  Picture pic;
  std::string b = ReadFile(path);
  // 54 bytes are the 14-byte file header and the 40-byte info header, so the header reads below
  // stay inside the data.
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return pic;
  std::uint32_t offset = Le(b, 10, 4);
  int w = static_cast<std::int32_t>(Le(b, 18, 4));
  int h = static_cast<std::int32_t>(Le(b, 22, 4));
  int bpp = static_cast<int>(Le(b, 28, 2));
  std::uint32_t compression = Le(b, 30, 4);
  // A negative height marks a file whose rows run from the top down; the usual order is bottom row
  // first.
  bool topDown = h < 0;
  if (topDown) h = -h;
  if (w <= 0 || h <= 0 || (bpp != 24 && bpp != 32) || (compression != 0 && compression != 3))
    return pic;
  // Bitmap rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits need 15 bytes, and (120 +
  // 31) / 32 * 4 gives 16.
  std::size_t stride = ((static_cast<std::size_t>(w) * bpp + 31) / 32) * 4;
  // Checked before the pixel loop, which indexes the data without looking at its size.
  if (offset + stride * h > b.size()) return pic;
  pic.width = w;
  pic.height = h;
  pic.px.resize(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    // In a bottom-up file of 96 rows, picture row 0 is file row 95.
    std::size_t row = offset + stride * static_cast<std::size_t>(topDown ? y : h - 1 - y);
    for (int x = 0; x < w; ++x) {
      std::size_t p = row + static_cast<std::size_t>(x) * (bpp / 8);
      // The file stores blue, green, red; the fourth byte of a 32 bit pixel is skipped.
      pic.px[static_cast<std::size_t>(y) * w + x] = {static_cast<std::uint8_t>(b[p + 2]),
                                                     static_cast<std::uint8_t>(b[p + 1]),
                                                     static_cast<std::uint8_t>(b[p])};
    }
  }
  return pic;
}

// ---------------------------------------------------------------------------------------------
// Time, files

long long NowMs() {
  // The steady clock does not jump when the system time is set, so timeouts hold. Its zero is
  // arbitrary: only differences between two readings mean something.
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Tests the condition at least once, even with a timeout of 0, and once more after the deadline,
// so a condition that came true during the last sleep still counts. The predicate may run many
// times, and a slow one can carry the wait past the timeout.
bool WaitUntil(const std::function<bool()>& pred, int timeoutMs, int stepMs) {
  long long end = NowMs() + timeoutMs;
  for (;;) {
    if (pred()) return true;
    if (NowMs() >= end) return pred();
    SleepMs(stepMs);
  }
}

std::string FindXvfb() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  // Added last, so an Xvfb found through PATH wins, while one in /usr/bin is found even if PATH
  // leaves that folder out.
  dirs += ":/usr/bin";
  std::stringstream ss(dirs);
  std::string dir;
  while (std::getline(ss, dir, ':')) {
    if (dir.empty()) continue;
    std::string candidate = dir + "/Xvfb";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

TempDir::TempDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/mikiwame-e2e-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable, null-terminated buffer.
  // If it fails, path_ stays empty, which tests check, and the destructor removes nothing.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data())) path_ = buf.data();
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  // The overload with an error code reports failure without throwing, as a destructor needs.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

// A file that cannot be opened reads as empty, so polling for content that is yet to be written
// works; FileExists tells a missing file from an empty one.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// A failed copy throws, since no error code is passed. The mode bits go along so that a copied
// program can still be executed.
void CopyFile(const std::string& from, const std::string& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  fs::permissions(to, fs::status(from).permissions());
}

// ---------------------------------------------------------------------------------------------
// Child processes

bool Child::Start(const std::vector<std::string>& argv,
                  const std::map<std::string, std::string>& env, const std::string& cwd,
                  int keepFd) {
  // Ends and reaps an earlier process first. The status is cleared only afterwards, because Kill
  // uses it to tell a reaped process from a live one.
  Kill();
  status_.reset();

  // A map keeps one entry per name, so a value from env replaces the inherited one instead of
  // standing beside it.
  std::map<std::string, std::string> all;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    std::size_t eq = kv.find('=');
    if (eq != std::string::npos) all[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  for (const auto& [k, v] : env) {
    // This marker removes the variable altogether; an empty value would leave it defined.
    if (v == "\x01unset")
      all.erase(k);
    else
      all[k] = v;
  }
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : all) envStrings.push_back(k + "=" + v);
  // These arrays point into the strings, so the string vectors must not change from here on. All
  // of it is built before the fork, which leaves the child nothing but system calls to make.
  std::vector<char*> envp, args;
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argvCopy = argv;
  for (std::string& s : argvCopy) args.push_back(s.data());
  args.push_back(nullptr);

  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // Never outlive the test, and keep a process group of our own for the kill.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the test died before the death signal was armed, that signal will never come; a changed
    // parent shows it.
    if (getppid() != parent) _exit(127);
    setpgid(0, 0);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    if (keepFd >= 0) {
      // Closes the descriptors on both sides of the kept one: for 5 that is 3 to 4 and then 6
      // upwards. For 3 there is nothing below to close, and the range would run backwards.
      if (keepFd > 3) close_range(3, static_cast<unsigned>(keepFd) - 1, 0);
      close_range(static_cast<unsigned>(keepFd) + 1, ~0U, 0);
    } else {
      close_range(3, ~0U, 0);
    }
    execve(args[0], args.data(), envp.data());
    // Reached only when execve fails. Start has returned true by then, so a program that cannot be
    // run shows as exit code 127 from WaitExit. _exit skips the test program's own exit handlers
    // and buffers.
    _exit(127);
  }
  // Set in the parent as well as the child, so the group exists whichever runs first and Kill can
  // signal it at once. The call fails harmlessly if the child has already executed its program.
  setpgid(pid, pid);
  pid_ = pid;
  return true;
}

// Also reaps the process: waitpid hands out the status once, so it is kept in status_ for WaitExit
// and Kill.
bool Child::Running() {
  if (pid_ <= 0 || status_) return false;
  int st = 0;
  pid_t r = waitpid(pid_, &st, WNOHANG);
  if (r == pid_) {
    // An exit code is kept as it is and a signal as its negative, so 2 means exit code 2 and -9
    // death by SIGKILL.
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
    return false;
  }
  return r == 0;
}

// An empty result means the process still runs after the timeout, or that none is held: never
// started, or already killed.
std::optional<int> Child::WaitExit(int timeoutMs) {
  if (pid_ <= 0) return std::nullopt;
  WaitUntil([this] { return !Running(); }, timeoutMs, 5);
  return status_;
}

void Child::Kill() {
  if (pid_ <= 0) return;
  if (!status_) {
    // Signals the group for the descendants, then the process itself in case its group was not set
    // up.
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    int st = 0;
    // Waits for the end so that no zombie stays behind, and starts again when a signal interrupts
    // the wait.
    while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
    }
  } else {
    kill(-pid_, SIGKILL);  // anything the process left behind in its group
  }
  // Later calls find no process and return at once. A killed process leaves no status, so WaitExit
  // is then empty.
  pid_ = -1;
}

// ---------------------------------------------------------------------------------------------
// The X server

namespace {

// Windows come and go while the tests look at them; a vanished window is no failure.
int IgnoreXErrors(Display*, XErrorEvent*) {
  // Xlib's default handler would exit the test program. The failing call reports through its own
  // result instead, and the value returned here is ignored.
  return 0;
}

// Counts the zero bits below a colour mask: 0xFF0000 gives 16. A zero mask gives 0 instead of
// looping forever.
int MaskShift(unsigned long mask) {
  int s = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}

}  // namespace

XServer::~XServer() {
  Stop();
}

// Clients go before the server: Xlib ends the program when it finds its connection broken, so the
// display is closed while Xvfb still runs. Stopping twice is harmless.
void XServer::Stop() {
  manager_.Kill();
  if (dpy_) XCloseDisplay(dpy_);
  dpy_ = nullptr;
  server_.Kill();
}

// Lets Xvfb choose a free display number and report it through a pipe, so parallel runs need not
// agree on one.
bool XServer::Start(std::string& error) {
  std::string xvfb = FindXvfb();
  if (xvfb.empty()) {
    error = "Xvfb is not installed";
    return false;
  }
  int fds[2];
  if (pipe(fds) != 0) {
    error = "pipe failed";
    return false;
  }
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  // Without -noreset the server would reset itself, properties included, each time its last client
  // disconnects.
  std::vector<std::string> argv = {xvfb,        "-displayfd", std::to_string(fds[1]),
                                   "-screen",   "0",          screen + "x24",
                                   "-nolisten", "tcp",        "-noreset"};
  // Xvfb's warnings about its keymap only clutter the test output.
  int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  // The child inherits descriptors 1 and 2, so they are redirected here around the fork and put
  // back right after it.
  int savedOut = dup(1), savedErr = dup(2);
  dup2(devnull, 1);
  dup2(devnull, 2);
  bool started = server_.Start(argv, {}, "", fds[1]);
  dup2(savedOut, 1);
  dup2(savedErr, 2);
  close(savedOut);
  close(savedErr);
  close(devnull);
  // With this copy of the write end left open, the read below would never see the end of the pipe
  // if Xvfb died.
  close(fds[1]);
  if (!started) {
    close(fds[0]);
    error = "cannot start Xvfb";
    return false;
  }

  std::string number;
  long long end = NowMs() + 15000;
  // The number counts as complete only at its newline, since it may arrive in pieces: "1" and then
  // "2\n" make display ":12".
  while (number.find('\n') == std::string::npos && NowMs() < end) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) {
      // Nothing came within 100 ms; that is a reason to give up only if the server has ended.
      if (!server_.Running()) break;
      continue;
    }
    char buf[32];
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    error = "Xvfb did not report its display";
    server_.Kill();
    return false;
  }
  name_ = ":" + number.substr(0, number.find('\n'));

  XSetErrorHandler(IgnoreXErrors);
  // Each try stores its result in dpy_, so after the wait a null pointer means that no connection
  // was made.
  WaitUntil([this] { return (dpy_ = XOpenDisplay(name_.c_str())) != nullptr; }, 5000, 20);
  if (!dpy_) {
    error = "cannot connect to Xvfb at " + name_;
    server_.Kill();
    return false;
  }
  int ev, er, major, minor;
  if (!XTestQueryExtension(dpy_, &ev, &er, &major, &minor)) {
    error = "Xvfb has no XTEST extension";
    return false;
  }
  return true;
}

// Lists the direct children of the root that are mapped and can show pixels. Under a window
// manager these include frames in place of the windows inside them; ViewableWindows looks deeper.
std::vector<Window> XServer::ViewableTopLevels() {
  std::vector<Window> out;
  Window root, parent, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(dpy_, DefaultRootWindow(dpy_), &root, &parent, &children, &n)) return out;
  for (unsigned int i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(dpy_, children[i], &a) && a.map_state == IsViewable &&
        a.c_class == InputOutput)
      out.push_back(children[i]);
  }
  if (children) XFree(children);
  return out;
}

bool XServer::StartWindowManager(std::string& error) {
  std::string openbox;
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
    // The search does not stop at a find, so a copy in /usr/local/bin wins over one in /usr/bin.
    if (access((std::string(dir) + "/openbox").c_str(), X_OK) == 0)
      openbox = std::string(dir) + "/openbox";
  }
  if (openbox.empty()) {
    error = "openbox is not installed (Debian package openbox)";
    return false;
  }
  // A manager that follows the EWMH standard announces itself by this property on the root window.
  Atom check = XInternAtom(dpy_, "_NET_SUPPORTING_WM_CHECK", False);
  if (!manager_.Start({openbox, "--sm-disable"}, {{"DISPLAY", name_}}, "")) {
    error = "cannot start openbox";
    return false;
  }
  bool ready = WaitUntil(
      [&] {
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        bool found =
            XGetWindowProperty(dpy_, DefaultRootWindow(dpy_), check, 0, 1, False, XA_WINDOW, &type,
                               &format, &items, &after, &data) == Success &&
            data && items == 1;
        if (data) XFree(data);
        return found;
      },
      10000, 20);
  // openbox claims the screen before it has read its theme: only an answer says it listens.
  if (ready) {
    // A window that is never mapped; it serves just as the subject of the requests
    // SyncWindowManager sends.
    probe_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 1, 1, 0, 0, 0);
    ready = SyncWindowManager(10000);
  }
  if (!ready) error = "openbox did not start managing windows";
  return ready;
}

// Makes a round trip to the window manager: asks it for the frame size of the probe window and
// waits until the answer appears as a property. False at once if StartWindowManager has not
// created the probe.
bool XServer::SyncWindowManager(int timeoutMs) {
  if (!probe_) return false;
  // The answer to an earlier call would otherwise be taken for the new one.
  XDeleteProperty(dpy_, probe_, XInternAtom(dpy_, "_NET_FRAME_EXTENTS", False));
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = probe_;
  e.xclient.message_type = XInternAtom(dpy_, "_NET_REQUEST_FRAME_EXTENTS", False);
  e.xclient.format = 32;
  // Asked again while unanswered: a manager that has only just claimed the screen may not yet
  // listen for requests, and loses the first.
  int l, t, r, b, polls = 0;
  return WaitUntil(
      [&] {
        // Sends on polls 0, 5, 10 and so on, and looks for the answer on every poll.
        if (polls++ % 5 == 0) {
          // Requests to a manager go to the root window with these two masks, which is how the
          // client managing the windows receives them.
          XSendEvent(dpy_, DefaultRootWindow(dpy_), False,
                     SubstructureRedirectMask | SubstructureNotifyMask, &e);
          XSync(dpy_, False);
        }
        return FrameExtents(probe_, l, t, r, b);
      },
      timeoutMs);
}

// Walks the window tree, because a window manager puts the game's window inside a frame. It lists
// up to four levels below the root, parents before their children, and does not descend into
// unmapped windows.
std::vector<Window> XServer::ViewableWindows() {
  std::vector<Window> out;
  std::function<void(Window, int)> visit = [&](Window w, int depth) {
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy_, w, &root, &parent, &children, &n)) return;
    for (unsigned int i = 0; i < n; ++i) {
      XWindowAttributes a;
      if (XGetWindowAttributes(dpy_, children[i], &a) && a.map_state == IsViewable) {
        if (a.c_class == InputOutput) out.push_back(children[i]);
        if (depth < 3) visit(children[i], depth + 1);
      }
    }
    if (children) XFree(children);
  };
  visit(DefaultRootWindow(dpy_), 0);
  return out;
}

// Reads the frame widths the window manager has stored on the window. On false the four outputs
// are left untouched.
bool XServer::FrameExtents(Window w, int& left, int& top, int& right, int& bottom) {
  Atom extents = XInternAtom(dpy_, "_NET_FRAME_EXTENTS", False);
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char* data = nullptr;
  bool ok = XGetWindowProperty(dpy_, w, extents, 0, 4, False, XA_CARDINAL, &type, &format, &items,
                               &after, &data) == Success &&
            data && items == 4 && format == 32;
  if (ok) {
    // Xlib returns 32 bit items as an array of long, 8 bytes each on 64 bit Linux, so a 32 bit
    // pointer would read wrong values.
    const long* v = reinterpret_cast<const long*>(data);
    // The property's order is left, right, top, bottom, unlike the parameters: 1, 1, 22, 4 means
    // top 22 and bottom 4.
    left = static_cast<int>(v[0]), right = static_cast<int>(v[1]);
    top = static_cast<int>(v[2]), bottom = static_cast<int>(v[3]);
  }
  if (data) XFree(data);
  return ok;
}

// Measures how long the program takes to answer a window manager's ping, which shows whether its
// event loop still turns. Gives -1 when no answer comes in time or no connection can be made.
long long XServer::PingMs(Window w, int timeoutMs) {
  // A connection of its own, so that the answer is not taken by anything else waiting here.
  Display* d = XOpenDisplay(name_.c_str());
  if (!d) return -1;
  Window root = DefaultRootWindow(d);
  // Answers are sent to the root window, so they are selected there, and before the ping goes out,
  // lest a quick one be missed.
  XSelectInput(d, root, SubstructureNotifyMask);
  Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
  Atom ping = XInternAtom(d, "_NET_WM_PING", False);
  XEvent ev;
  std::memset(&ev, 0, sizeof ev);
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = protocols;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(ping);
  ev.xclient.data.l[1] = 4242;  // the time stamp the answer must carry back
  ev.xclient.data.l[2] = static_cast<long>(w);
  long long start = NowMs();
  XSendEvent(d, w, False, NoEventMask, &ev);
  XFlush(d);
  long long answered = -1;
  while (answered < 0 && NowMs() - start < timeoutMs) {
    while (XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      // The stamp and the window must both match, so a reply about another window is passed over.
      if (e.type == ClientMessage && e.xclient.message_type == protocols &&
          static_cast<Atom>(e.xclient.data.l[0]) == ping && e.xclient.data.l[1] == 4242 &&
          static_cast<Window>(e.xclient.data.l[2]) == w) {
        answered = NowMs() - start;
      }
    }
    if (answered < 0) SleepMs(2);
  }
  XCloseDisplay(d);
  return answered;
}

// Prefers the UTF-8 title and falls back to the older WM_NAME when that is absent or empty; a
// window with neither gives an empty string.
std::string XServer::WindowName(Window w) {
  Atom netName = XInternAtom(dpy_, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(dpy_, "UTF8_STRING", False);
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char* data = nullptr;
  std::string name;
  // The length is counted in units of 4 bytes, so 1024 allows a title of 4096 bytes.
  if (XGetWindowProperty(dpy_, w, netName, 0, 1024, False, utf8, &type, &format, &items, &after,
                         &data) == Success &&
      data && type == utf8) {
    name.assign(reinterpret_cast<char*>(data), items);
  }
  if (data) XFree(data);
  if (!name.empty()) return name;
  char* legacy = nullptr;
  if (XFetchName(dpy_, w, &legacy) && legacy) {
    name = legacy;
    XFree(legacy);
  }
  return name;
}

// Gives the process id the program itself has set on its window, or -1 if there is none.
pid_t XServer::WindowPid(Window w) {
  Atom netPid = XInternAtom(dpy_, "_NET_WM_PID", False);
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char* data = nullptr;
  pid_t pid = -1;
  if (XGetWindowProperty(dpy_, w, netPid, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                         &data) == Success &&
      data && items == 1 && format == 32) {
    pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data) XFree(data);
  return pid;
}

bool XServer::Geometry(Window w, Rect& r) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy_, w, &a)) return false;
  // The attributes give a position relative to the parent, which may be a frame. Translating the
  // window's own corner 0,0 gives its place on the screen.
  Window child;
  int rx = 0, ry = 0;
  if (!XTranslateCoordinates(dpy_, w, DefaultRootWindow(dpy_), 0, 0, &rx, &ry, &child))
    return false;
  r = {rx, ry, a.width, a.height};
  return true;
}

Picture XServer::Grab(Window w) {
  Picture pic;
  XWindowAttributes a;
  // Asking for the image of an unmapped window is an X error, so this is checked first. The window
  // may still vanish before the next call, which then returns null.
  if (!w || !XGetWindowAttributes(dpy_, w, &a) || a.map_state != IsViewable) return pic;
  XImage* img = XGetImage(dpy_, w, 0, 0, static_cast<unsigned>(a.width),
                          static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
  if (!img) return pic;
  int rs = MaskShift(img->red_mask), gs = MaskShift(img->green_mask),
      bs = MaskShift(img->blue_mask);
  pic.width = a.width;
  pic.height = a.height;
  pic.px.resize(static_cast<std::size_t>(a.width) * a.height);
  // The common pixel layout is copied straight from memory; any other goes through XGetPixel, one
  // call per pixel.
  bool fast = img->bits_per_pixel == 32 && img->byte_order == LSBFirst;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      unsigned long v;
      if (fast) {
        std::uint32_t raw;
        std::memcpy(&raw, img->data + static_cast<std::size_t>(y) * img->bytes_per_line + 4 * x, 4);
        v = raw;
      } else {
        v = XGetPixel(img, x, y);
      }
      // With the masks 0xFF0000, 0xFF00 and 0xFF, the value 0xFF8040 splits into 255, 128, 64.
      pic.px[static_cast<std::size_t>(y) * a.width + x] = {
          static_cast<std::uint8_t>((v & img->red_mask) >> rs),
          static_cast<std::uint8_t>((v & img->green_mask) >> gs),
          static_cast<std::uint8_t>((v & img->blue_mask) >> bs)};
    }
  }
  XDestroyImage(img);
  return pic;
}

void XServer::MovePointer(Window w, int x, int y) {
  Window child;
  int rx = x, ry = y;
  // XTEST takes screen coordinates: with the window's corner at 192,144 the point 10,10 becomes
  // 202,154.
  XTranslateCoordinates(dpy_, w, DefaultRootWindow(dpy_), x, y, &rx, &ry, &child);
  XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), rx, ry, CurrentTime);
  XSync(dpy_, False);
}

// Clicks wherever the pointer stands, so MovePointer comes first. The button stays down 30 ms,
// longer than one frame at 60 Hz.
void XServer::Click() {
  XTestFakeButtonEvent(dpy_, 1, True, CurrentTime);
  XSync(dpy_, False);
  SleepMs(30);
  XTestFakeButtonEvent(dpy_, 1, False, CurrentTime);
  XSync(dpy_, False);
}

void XServer::KeyStroke(unsigned int keycode) {
  XTestFakeKeyEvent(dpy_, keycode, True, CurrentTime);
  XSync(dpy_, False);
  SleepMs(15);
  XTestFakeKeyEvent(dpy_, keycode, False, CurrentTime);
  XSync(dpy_, False);
  SleepMs(15);
}

// Looks up each character as a key name, which works for letters and digits. Punctuation such as
// "/" has a name of its own ("slash"), so it is skipped here and needs PressKey. No Shift is
// pressed, so a capital comes out as its small letter.
void XServer::TypeText(const std::string& ascii) {
  for (char c : ascii) {
    std::string name = c == ' ' ? "space" : std::string(1, c);
    KeySym sym = XStringToKeysym(name.c_str());
    KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy_, sym);
    if (code) KeyStroke(code);
  }
}

// Takes key names joined by "+", such as "Shift_L+semicolon".
void XServer::PressKey(const char* keys) {
  std::vector<KeyCode> codes;
  std::stringstream ss(keys);
  std::string name;
  while (std::getline(ss, name, '+')) {
    KeySym sym = XStringToKeysym(name.c_str());
    KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy_, sym);
    // Returns before anything is pressed, so an unknown name cannot leave half a chord held down.
    if (!code) return;
    codes.push_back(code);
  }
  // A chord: down in order, up in reverse.
  for (KeyCode code : codes) {
    XTestFakeKeyEvent(dpy_, code, True, CurrentTime);
    XSync(dpy_, False);
    SleepMs(15);
  }
  for (auto it = codes.rbegin(); it != codes.rend(); ++it) {
    XTestFakeKeyEvent(dpy_, *it, False, CurrentTime);
    XSync(dpy_, False);
    SleepMs(15);
  }
}

// Replaces the whole resource text on the root window. Xlib reads it when a program connects, so
// it should be set before the game starts.
void XServer::SetResources(const std::string& text) {
  XChangeProperty(dpy_, DefaultRootWindow(dpy_), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text.data()),
                  static_cast<int>(text.size()));
  XSync(dpy_, False);
}

// A window manager that draws frames makes the frame the window's parent; without one the parent
// is the root.
bool XServer::Framed(Window w) {
  Window root, parent, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(dpy_, w, &root, &parent, &children, &n)) return false;
  if (children) XFree(children);
  return parent != root;
}

// Under a window manager this is merely a request that the manager carries out later, so the new
// size has to be awaited through Geometry.
void XServer::Resize(Window w, int width, int height) {
  XResizeWindow(dpy_, w, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(dpy_, False);
}

// Typed keys go to the focused window, and with no window manager running nobody else hands out
// the focus.
void XServer::Focus(Window w) {
  XSetInputFocus(dpy_, w, RevertToPointerRoot, CurrentTime);
  XSync(dpy_, False);
}

// The caller gets the covering window, which lasts at most until Stop closes the connection that
// made it.
Window XServer::CoverWith(const Rect& r) {
  Window w = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), r.x, r.y, r.w, r.h, 0, 0, 0);
  XMapRaised(dpy_, w);
  XSync(dpy_, False);
  return w;
}

// Asks the window to close as a manager's close button does, leaving the program to shut down by
// itself, unlike Kill.
void XServer::SendDeleteWindow(Window w) {
  XEvent ev;
  std::memset(&ev, 0, sizeof ev);
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy_, w, False, NoEventMask, &ev);
  XSync(dpy_, False);
}

// ---------------------------------------------------------------------------------------------
// The game

bool Game::Start(const std::map<std::string, std::string>& extraEnv) {
  // Forgets the window of an earlier run; shots stay empty until WaitWindow finds the new one.
  window_ = 0;
  std::map<std::string, std::string> env = {
      {"DISPLAY", x_.name()},
      {"SDL_AUDIODRIVER", "dummy"},
      {"SDL_VIDEODRIVER", "x11"},
      // A runtime folder of the test's own, for whatever the libraries keep there. The
      // single-instance lock is per display, so runs of the tests never meet a player's game.
      {"XDG_RUNTIME_DIR", runtimeDir_},
      {"WAYLAND_DISPLAY", "\x01unset"},
      {"XMODIFIERS", "\x01unset"},
  };
  // Applied last, so a test can override the settings above, DISPLAY among them.
  for (const auto& [k, v] : extraEnv) env[k] = v;
  std::vector<std::string> argv = {exe_};
  argv.insert(argv.end(), args.begin(), args.end());
  return child_.Start(argv, env, workDir_);
}

// Knows the game's window by its process id, and searches nested windows so that it is found
// inside a frame too.
WindowId Game::WaitWindow(int timeoutMs) {
  WaitUntil(
      [this] {
        for (Window w : x_.ViewableWindows()) {
          Rect r;
          if (x_.WindowPid(w) == child_.pid() && x_.Geometry(w, r)) {
            window_ = w;
            return true;
          }
        }
        // A game that has ended will show no window, so the wait stops early and the result stays
        // 0.
        return !child_.Running();
      },
      timeoutMs, 20);
  return window_;
}

// Takes any visible top level except the game's known window, whoever owns it; of several, the
// last listed, which is the topmost. It expects no window manager, whose frame around the game
// would count as another window.
WindowId Game::WaitOtherWindow(int timeoutMs) {
  WindowId found = 0;
  WaitUntil(
      [&] {
        for (Window w : x_.ViewableTopLevels())
          if (w != window_) found = w;
        return found != 0;
      },
      timeoutMs, 20);
  return found;
}

namespace {
// The device pixel holding the centre of picture pixel v.
int ViewPixel(int origin, int num, int v) {
  // The scale is num / 40, and the centre v + 1/2 is doubled to stay in integers. At 64, a scale
  // of 1.6, pixel 320 gives 641 * 64 / 80 = 512; at 40 each pixel maps to itself.
  return origin + (2 * v + 1) * num / 80;
}
}  // namespace

// Gives the frame in the game's own picture pixels, so tests use the same coordinates at any
// window size. With viewNum_ at 0 the window's pixels are returned as they are.
Picture Game::Shot() {
  Picture raw = x_.Grab(window_);
  if (viewNum_ == 0 || raw.Empty()) return raw;
  Picture pic;
  // A view 1024 wide at 64 gives 1024 * 40 / 64 = 640.
  pic.width = viewBox_.w * 40 / viewNum_;
  pic.height = viewBox_.h * 40 / viewNum_;
  pic.px.resize(static_cast<std::size_t>(pic.width) * pic.height);
  for (int y = 0; y < pic.height; ++y) {
    int ry = ViewPixel(viewBox_.y, viewNum_, y);
    for (int x = 0; x < pic.width; ++x) {
      int rx = ViewPixel(viewBox_.x, viewNum_, x);
      // The view reaches beyond the window grabbed, as when its size has not caught up yet;
      // WaitShot treats the empty picture as "not yet".
      if (rx < 0 || ry < 0 || rx >= raw.width || ry >= raw.height) return Picture();
      pic.px[static_cast<std::size_t>(y) * pic.width + x] = raw.At(rx, ry);
    }
  }
  return pic;
}

// Uses the same mapping as Shot, so a place found in a shot can be pointed at directly.
void Game::Move(int x, int y) {
  if (viewNum_ != 0) {
    x = ViewPixel(viewBox_.x, viewNum_, x);
    y = ViewPixel(viewBox_.y, viewNum_, y);
  }
  x_.MovePointer(window_, x, y);
}

// Returns the very picture the predicate accepted, not a later one, and an empty one on timeout.
// The predicate is never given an empty picture.
Picture Game::WaitShot(const std::function<bool(const Picture&)>& pred, int timeoutMs) {
  Picture found;
  WaitUntil(
      [&] {
        Picture p = Shot();
        if (p.Empty() || !pred(p)) return false;
        found = std::move(p);
        return true;
      },
      timeoutMs, 15);
  return found;
}

bool Game::ClickWhen(int x, int y, const std::function<bool(const Picture&)>& hovered,
                     int timeoutMs) {
  Move(x, y);
  // Waits until the game shows that it has seen the pointer, so the click lands on the intended
  // item. Without that sign nothing is clicked.
  if (WaitShot(hovered, timeoutMs).Empty()) return false;
  x_.Click();
  return true;
}

}  // namespace e2e

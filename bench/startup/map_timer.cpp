// Starts a program and prints the milliseconds from just before its exec to the moment the X
// server maps its first top-level window, then kills it (no close handler runs, so it writes
// nothing). With --drawn it also waits for the first picture drawn into that window (the
// first whose middle row is not one plain colour: a blank window's first frame is) and prints
// its time after the first. Usage: map_timer [--drawn] TIMEOUT_MS PROGRAM [ARGS...]; exit 1 when
// no window was mapped (or, with --drawn, drawn into) in time.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Whether the window's middle row holds more than one colour.
bool Pictured(Display* dpy, Window window) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy, window, &a) || a.width < 2 || a.height < 1) return false;
  XImage* row = XGetImage(dpy, window, 0, a.height / 2, a.width, 1, AllPlanes, ZPixmap);
  if (!row) return false;
  bool mixed = false;
  const unsigned long first = XGetPixel(row, 0, 0);
  for (int x = 1; x < a.width && !mixed; ++x) mixed = XGetPixel(row, x, 0) != first;
  XDestroyImage(row);
  return mixed;
}

double NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  const bool waitDrawn = argc > 1 && std::strcmp(argv[1], "--drawn") == 0;
  if (waitDrawn) ++arg;
  if (argc < arg + 2) {
    std::fprintf(stderr, "usage: %s [--drawn] TIMEOUT_MS PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  const double timeout = std::atof(argv[arg]);
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "map_timer: no display\n");
    return 2;
  }
  int damageEvent = 0, damageError = 0;
  if (waitDrawn && !XDamageQueryExtension(dpy, &damageEvent, &damageError)) {
    std::fprintf(stderr, "map_timer: the X server has no DAMAGE extension\n");
    return 2;
  }
  // Without a window manager a program's top-level windows are the root's children, so their
  // creation and mapping arrive as the root's substructure notifications.
  XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
  XSync(dpy, False);

  const double start = NowMs();
  pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    execvp(argv[arg + 1], argv + arg + 1);
    _exit(127);
  }

  double mapped = -1, drawn = -1;
  Window window = 0;
  Damage damage = 0;
  const int fd = ConnectionNumber(dpy);
  auto done = [&] { return mapped >= 0 && (!waitDrawn || drawn >= 0); };
  while (!done()) {
    while (!done() && XPending(dpy)) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      if (ev.type == CreateNotify && !ev.xcreatewindow.override_redirect && waitDrawn && !window) {
        // Watched from its creation: nothing is drawn into a window before it is mapped.
        window = ev.xcreatewindow.window;
        damage = XDamageCreate(dpy, window, XDamageReportNonEmpty);
      } else if (ev.type == MapNotify && !ev.xmap.override_redirect && mapped < 0) {
        mapped = NowMs() - start;
      } else if (waitDrawn && ev.type == damageEvent + XDamageNotify && drawn < 0) {
        // Reported again at the next drawing only once this one is taken off.
        XDamageSubtract(dpy, damage, None, None);
        if (Pictured(dpy, window)) drawn = NowMs() - start;
      }
    }
    if (done()) break;
    const double left = timeout - (NowMs() - start);
    if (left <= 0 || waitpid(child, nullptr, WNOHANG) == child) break;
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, static_cast<int>(left) + 1);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  XCloseDisplay(dpy);
  if (!done()) {
    std::fprintf(stderr, "map_timer: no window was %s\n", mapped < 0 ? "mapped" : "drawn into");
    return 1;
  }
  if (waitDrawn) {
    std::printf("%.1f %.1f\n", mapped, drawn);
  } else {
    std::printf("%.1f\n", mapped);
  }
  return 0;
}

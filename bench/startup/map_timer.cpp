// Starts a program and prints the milliseconds from just before its exec to the moment the X
// server maps its first top-level window, then kills it (no close handler runs, so it writes
// nothing). Usage: map_timer TIMEOUT_MS PROGRAM [ARGS...]; exit 1 when no window was mapped.
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

double NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s TIMEOUT_MS PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  const double timeout = std::atof(argv[1]);
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "map_timer: no display\n");
    return 2;
  }
  // Without a window manager a program's top-level windows are the root's children, so their
  // mapping arrives as the root's substructure notifications.
  XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
  XSync(dpy, False);

  const double start = NowMs();
  pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }

  double mapped = -1;
  const int fd = ConnectionNumber(dpy);
  while (mapped < 0) {
    while (XPending(dpy)) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      if (ev.type == MapNotify && !ev.xmap.override_redirect) {
        mapped = NowMs() - start;
        break;
      }
    }
    if (mapped >= 0) break;
    const double left = timeout - (NowMs() - start);
    if (left <= 0 || waitpid(child, nullptr, WNOHANG) == child) break;
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, static_cast<int>(left) + 1);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  XCloseDisplay(dpy);
  if (mapped < 0) {
    std::fprintf(stderr, "map_timer: no window was mapped\n");
    return 1;
  }
  std::printf("%.1f\n", mapped);
  return 0;
}

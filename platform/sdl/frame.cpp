/*
 * Sends the window manager a _NET_REQUEST_FRAME_EXTENTS message over SDL's own X connection, then
 * polls the window's _NET_FRAME_EXTENTS property until it holds four values or the time runs out.
 * One helper reads both that property and the root window's list of supported atoms. Where SDL has
 * no X11 driver, the answer is a plain false.
 */
#include "platform/sdl/frame.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <vector>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace platform {
namespace sdl {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// A property of 32-bit items; empty when it is not there in that type.
std::vector<long> Property(Display* d, Window w, Atom name, Atom type, long most) {
  std::vector<long> items;
  Atom actual = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, name, 0, most, False, type, &actual, &format, &n, &after, &data) ==
          Success &&
      data && actual == type && format == 32) {
    // Xlib hands over format 32 items as an array of long, even where long has 64 bits, so they
    // must not be read as 32-bit integers.
    const long* values = reinterpret_cast<const long*>(data);
    items.assign(values, values + n);
  }
  if (data) XFree(data);
  return items;
}

}  // namespace

bool AskFrameExtents(SDL_Window* window, std::array<int, 4>& frame, unsigned timeoutMs) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* d = info.info.x11.display;
  Window w = info.info.x11.window;
  Window root = XDefaultRootWindow(d);
  Atom request = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", False);
  Atom extents = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
  bool offered = false;
  for (long a : Property(d, root, XInternAtom(d, "_NET_SUPPORTED", False), XA_ATOM, 4096)) {
    offered = offered || static_cast<Atom>(a) == request;
  }
  // Polling for a manager that does not know the request could cost the caller the whole timeout.
  if (!offered) return false;

  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = request;
  e.xclient.format = 32;
  XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(d);
  const Uint32 start = SDL_GetTicks();
  for (;;) {
    std::vector<long> v = Property(d, w, extents, XA_CARDINAL, 4);
    if (v.size() == 4) {
      // The property says left, right, top, bottom.
      frame = {static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
               static_cast<int>(v[3])};
      return true;
    }
    // The unsigned difference stays right when the tick counter wraps. The test follows the read,
    // so even a timeout of 0 looks once.
    if (SDL_GetTicks() - start >= timeoutMs) return false;
    SDL_Delay(5);
  }
}

#else

bool AskFrameExtents(SDL_Window*, std::array<int, 4>&, unsigned) {
  return false;
}

#endif

}  // namespace sdl
}  // namespace platform

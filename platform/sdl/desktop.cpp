// The desktop's scale factor, from the environment and the X server's resources. Apart from
// the backend, as the X headers' macros clash with its names.
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdlib>

#include "platform/scaler.h"

namespace platform {
namespace sdl {

int DesktopScaleOf(SDL_Window* window) {
  const char* resources = nullptr;
#if defined(SDL_VIDEO_DRIVER_X11)
  // SDL does not read Xft.dpi. The resources as the server held them when SDL connected.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 &&
      info.info.x11.display) {
    resources = XResourceManagerString(info.info.x11.display);
  }
#else
  (void)window;
#endif
  return scaling::DesktopScale(std::getenv("GDK_SCALE"), resources);
}

}  // namespace sdl
}  // namespace platform

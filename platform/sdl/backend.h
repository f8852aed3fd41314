// Internals of the SDL backend that its tests look at.
#pragma once

#include "platform/backend.h"
#include "platform/desktop.h"

struct SDL_Window;

namespace platform {
namespace sdl {

// The window of a backend made by CreateSdlBackend; nullptr for any other backend.
SDL_Window* WindowOf(Backend& backend);

// The desktop's whole scale factor (GDK_SCALE, else the X server's Xft.dpi over 96), at least 1.
int DesktopScaleOf(SDL_Window* window);

}  // namespace sdl
}  // namespace platform

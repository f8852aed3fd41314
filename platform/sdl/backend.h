// Internals of the SDL backend that its tests look at.
#pragma once

#include "platform/backend.h"

struct SDL_Window;

namespace platform {
namespace sdl {

// The window of a backend made by CreateSdlBackend; nullptr for any other backend.
SDL_Window* WindowOf(Backend& backend);

// The desktop's whole scale factor (GDK_SCALE, else the X server's Xft.dpi over 96), at least 1.
int DesktopScaleOf(SDL_Window* window);

// Brings the window of the SDL backend to the front; safe from any thread. The backend does it
// at its next look at the input, and the game sees no event for it.
void RaiseWindowSoon();

}  // namespace sdl
}  // namespace platform

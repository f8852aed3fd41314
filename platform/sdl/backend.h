// Internals of the SDL backend that its tests look at.
#pragma once

#include "platform/backend.h"

struct SDL_Window;

namespace platform {
namespace sdl {

// The window of a backend made by CreateSdlBackend; nullptr for any other backend.
SDL_Window* WindowOf(Backend& backend);

}  // namespace sdl
}  // namespace platform

// What the desktop's program entry asks of its platform (platform/sdl/) beyond the Backend.
#pragma once

namespace platform {
namespace sdl {

// Brings the window of the SDL backend to the front; safe from any thread. The backend does it
// at its next look at the input, and the game sees no event for it.
void RaiseWindowSoon();

}  // namespace sdl
}  // namespace platform

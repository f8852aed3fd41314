// The window manager's frame, learnt before the window first shows, so that the first
// placement already centres the outer window.
#pragma once

#include <array>

struct SDL_Window;

namespace platform {
namespace sdl {

// Asks the window manager which frame it will put around the still hidden window. Fills the
// left, top, right and bottom widths; false without such a manager or without an answer in
// timeoutMs.
bool AskFrameExtents(SDL_Window* window, std::array<int, 4>& frame, unsigned timeoutMs);

}  // namespace sdl
}  // namespace platform

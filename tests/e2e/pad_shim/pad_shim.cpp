// Loaded into the game by LD_PRELOAD in a real-window test: once the game has started SDL's
// game controllers, plugs a virtual pad into it and presses the buttons named, one a line, in
// the FIFO that MIKIWAME_TEST_PAD names. A virtual pad has a state, not a queue: each press
// and release is held long enough for a busy game to see it.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>

namespace {

void Run(std::string fifo) {
  while (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "test pad";
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  SDL_Joystick* pad = index < 0 ? nullptr : SDL_JoystickOpen(index);
  if (!pad) {
    std::fprintf(stderr, "pad shim: %s\n", SDL_GetError());
    return;
  }
  const std::map<std::string, int> buttons = {
      {"A", SDL_CONTROLLER_BUTTON_A},
      {"B", SDL_CONTROLLER_BUTTON_B},
      {"X", SDL_CONTROLLER_BUTTON_X},
      {"Y", SDL_CONTROLLER_BUTTON_Y},
      {"Start", SDL_CONTROLLER_BUTTON_START},
      {"LB", SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
      {"RB", SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
      {"Up", SDL_CONTROLLER_BUTTON_DPAD_UP},
      {"Down", SDL_CONTROLLER_BUTTON_DPAD_DOWN},
      {"Left", SDL_CONTROLLER_BUTTON_DPAD_LEFT},
      {"Right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
  };
  std::ifstream in(fifo);
  std::string line;
  while (std::getline(in, line)) {
    auto it = buttons.find(line);
    if (it == buttons.end()) continue;
    SDL_JoystickSetVirtualButton(pad, it->second, SDL_PRESSED);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    SDL_JoystickSetVirtualButton(pad, it->second, SDL_RELEASED);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
}

struct Start {
  Start() {
    const char* fifo = std::getenv("MIKIWAME_TEST_PAD");
    if (fifo && *fifo) std::thread(Run, std::string(fifo)).detach();
  }
} start;

}  // namespace

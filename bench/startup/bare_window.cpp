// The yardstick for start-up: an SDL window of the game's size shown as early as SDL allows,
// with the same video hints the game sets, and nothing else.
#include <SDL.h>

int main(int, char**) {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640,
                                        480, SDL_WINDOW_RESIZABLE);
  if (!window) return 1;
  for (;;) {
    SDL_Event e;
    if (SDL_WaitEvent(&e) && e.type == SDL_QUIT) break;
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}

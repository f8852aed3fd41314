// Preloaded into the game by the install tests: the error box draws its text into pixels
// that a test cannot read back, so every box shown is also appended, title and message, to
// the file named by MIKIWAME_TEST_MESSAGE_LOG, before the real box opens.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

void Record(const char* title, const char* message) {
  const char* path = std::getenv("MIKIWAME_TEST_MESSAGE_LOG");
  if (!path) return;
  if (std::FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s\n%s\n", title ? title : "", message ? message : "");
    std::fclose(f);
  }
}

template <class F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int SDL_ShowSimpleMessageBox(Uint32 flags, const char* title, const char* message,
                             SDL_Window* window) {
  Record(title, message);
  using Real = int (*)(Uint32, const char*, const char*, SDL_Window*);
  static Real real = Next<Real>("SDL_ShowSimpleMessageBox");
  return real ? real(flags, title, message, window) : -1;
}

int SDL_ShowMessageBox(const SDL_MessageBoxData* data, int* button) {
  if (data) Record(data->title, data->message);
  using Real = int (*)(const SDL_MessageBoxData*, int*);
  static Real real = Next<Real>("SDL_ShowMessageBox");
  return real ? real(data, button) : -1;
}

}  // extern "C"

// Opening a tune on the real MIDI device (the soundfont is loaded at every open), so that a
// game start or the all-clear never stalls on it. Run with SDL_AUDIODRIVER=dummy.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/sdl/audio.h"

namespace {

void BM_OpenTune(benchmark::State& state) {
  auto audio = platform::sdl::Audio::Create();
  if (!audio->Ready()) {
    state.SkipWithError(("no audio device: " + audio->error()).c_str());
    return;
  }
  const std::string path =
      std::string(MIKIWAME_DATA_DIR) + "mus0" + std::to_string(state.range(0)) + ".ppr";
  for (auto _ : state) {
    auto device = audio->CreateMidiDevice();
    std::string error;
    if (!device->Open(path, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    device->Close();
  }
}
BENCHMARK(BM_OpenTune)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

// One scaled present: the 640x480 picture enlarged evenly onto a whole display, every row new
// (the title's background scrolls each frame) or none (a still frame).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/scaler.h"

namespace {

using platform::scaling::EvenFit;
using platform::scaling::Fit;
using platform::scaling::Scaler;

void BM_ScaledPresent(benchmark::State& state) {
  const int dw = static_cast<int>(state.range(0)), dh = static_cast<int>(state.range(1));
  const bool moving = state.range(2) != 0;
  // The fixed seed gives the same two noise pictures on every run, so that timings can be
  // compared.
  std::mt19937 rng(1);
  std::vector<std::uint32_t> pictures[2];
  for (auto& p : pictures) {
    p.resize(640 * 480);
    for (auto& px : p) px = rng() | 0xFF000000u;
  }
  std::vector<std::uint32_t> display(static_cast<std::size_t>(dw) * dh);
  Fit fit = EvenFit(dw, dh, 640, 480, 40);
  Scaler scaler;
  scaler.Prepare(640, 480, fit.num, fit.cell);
  // The top left pixel of the picture's box within the display; its rows lie dw pixels apart, not
  // the box's width.
  std::uint32_t* box = display.data() + static_cast<std::ptrdiff_t>(fit.box.y) * dw + fit.box.x;
  // One pass before the timing, so that the still case repeats a picture already given to the
  // scaler. The moving case raises frame to 1 first and so begins with the other picture, then
  // alternates.
  scaler.Scale(pictures[0].data(), 640, box, dw);
  int frame = 0;
  for (auto _ : state) {
    if (moving) ++frame;
    benchmark::DoNotOptimize(scaler.Scale(pictures[frame & 1].data(), 640, box, dw));
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(fit.box.w) + "x" + std::to_string(fit.box.h) +
                 (moving ? " all rows new" : " still"));
}
BENCHMARK(BM_ScaledPresent)
    ->Args({1920, 1080, 1})
    ->Args({3840, 2160, 1})
    ->Args({1920, 1080, 0})
    ->Args({1280, 800, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

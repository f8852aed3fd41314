// Frame costs on the fake platform: the drawing and the copy into the picture control.
#include <benchmark/benchmark.h>

#include "bench_game.h"

namespace {

void BM_BackgroundFrame(benchmark::State& state) {
  BenchGame game;
  for (auto _ : state) {
    Form1->ScrollBackground();
    Form1->PresentFrame();
    game.os->now += 33;
  }
}
BENCHMARK(BM_BackgroundFrame)->Unit(benchmark::kMicrosecond);

void BM_TitleFrame(benchmark::State& state) {
  BenchGame game;
  game.os->MoveCursor(320, 365);
  for (auto _ : state) {
    Form1->ScrollBackground();
    Form1->DrawTitle();
    Form1->PresentFrame();
    game.os->now += 33;
  }
}
BENCHMARK(BM_TitleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

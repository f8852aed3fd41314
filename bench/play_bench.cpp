// Cost of one play frame: 176 glyphs, a highlight and the status line, on the fake platform.
#include <benchmark/benchmark.h>

#include "bench_game.h"

namespace {

// A game of difficulty d armed at its last stage, with the cursor on a cell.
struct PlayingGame : BenchGame {
  explicit PlayingGame(int d) {
    Form1->musicOn = 0;
    Form1->LoadStageSet(d);
    Form1->play.stage = 25;  // the densest glyphs of the set
    Form1->StartStage();
    Form1->scene = Scene::Play;
    // The cursor on a cell, so that the frame draws its highlight too.
    os->MoveCursor(5 + 40 * 7 + 8, 5 + 40 * 5 + 8);
  }
};

void BM_PlayFrame(benchmark::State& state) {
  PlayingGame game(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The clock stands still: no second runs out while measuring.
    Form1->DrawPlay();
  }
  if (Form1->hoverItem < 0) state.SkipWithError("no cell under the cursor");
}
BENCHMARK(BM_PlayFrame)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace

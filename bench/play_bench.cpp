// Cost of one play frame: 176 glyphs, a highlight and the status line, on the fake platform.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "app/Unit1.h"
#include "fake/fake_backend.h"
#include "resources/builtin.h"

namespace {

struct PlayingGame {
  explicit PlayingGame(int d) {
    os = &fake::InstallFake();
    resources::RegisterBuiltInResources();
    platform::Application = &app;
    char tmpl[] = "/tmp/mikiwame-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    if (chdir(dir.c_str()) != 0) std::abort();
    app.CreateForm(Form1);
    Form1->musicOn = 0;
    Form1->LoadStageSet(d);
    Form1->stage = 25;  // the densest glyphs of the set
    Form1->StartStage();
    Form1->scene = 6;
    // The cursor on a cell, so that the frame draws its highlight too.
    os->MoveCursor(5 + 40 * 7 + 8, 5 + 40 * 5 + 8);
  }
  ~PlayingGame() {
    app.DestroyMainForm();
    platform::Application = nullptr;
    platform::SetBackend(nullptr);
    std::filesystem::remove_all(dir);
  }
  fake::FakeBackend* os;
  platform::TApplication app;
  std::string dir;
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

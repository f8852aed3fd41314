// Frame costs on the fake platform: the drawing and the copy into the picture control.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "app/Unit1.h"
#include "fake/fake_backend.h"
#include "resources/builtin.h"

namespace {

// A main form after start-up, in a scratch working directory.
struct Game {
  Game() {
    os = &fake::InstallFake();
    resources::RegisterBuiltInResources();
    platform::Application = &app;
    char tmpl[] = "/tmp/mikiwame-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    if (chdir(dir.c_str()) != 0) std::abort();
    app.CreateForm(Form1);
  }
  ~Game() {
    app.DestroyMainForm();
    platform::Application = nullptr;
    platform::SetBackend(nullptr);
    std::filesystem::remove_all(dir);
  }
  fake::FakeBackend* os;
  platform::TApplication app;
  std::string dir;
};

void BM_BackgroundFrame(benchmark::State& state) {
  Game game;
  for (auto _ : state) {
    Form1->ScrollBackground();
    Form1->PresentFrame();
    game.os->now += 33;
  }
}
BENCHMARK(BM_BackgroundFrame)->Unit(benchmark::kMicrosecond);

void BM_TitleFrame(benchmark::State& state) {
  Game game;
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

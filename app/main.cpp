// Program entry: one instance per user and display, then the application on the SDL platform.
#include <cstdio>
#include <exception>
#include <string>

#include "app/program.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/instance_lock.h"
#include "replay/game.h"
#include "replay/shelf.h"

namespace {
constexpr int kNoDisplayExitCode = 2;
}  // namespace

int main() {
  platform::NamedLock guard;
  if (!guard.Acquire("kiwamero@" + platform::DisplaySession())) return 1;
  replay::RecordingBackend* recorder = nullptr;
  try {
    auto recorded = replay::RecordGames(platform::CreateSdlBackend());
    recorder = recorded.get();
    platform::SetBackend(std::move(recorded));
  } catch (const std::exception& e) {
    // No window system: 1 would say another copy runs.
    std::fprintf(stderr, "見極王: %s\n", e.what());
    return kNoDisplayExitCode;
  }
  // Each ranked game's replay beside the settings-and-ranking file. A replay that cannot be
  // written costs the player nothing else: said on the terminal, the game goes on.
  replay::Shelf shelf(platform::Files(), "replays/");
  recorder->onFinished = [&shelf](const replay::Replay& game) {
    std::string error;
    if (!shelf.Keep(game, error))
      std::fprintf(stderr, "見極王: replay not kept: %s\n", error.c_str());
  };
  SetRankingResetHook([&shelf] { shelf.Clear(); });
  int code = RunApplication();
  SetRankingResetHook(nullptr);
  guard.Release();
  platform::SetBackend(nullptr);
  return code;
}

// Program entry: one instance per user and display, then the application on the SDL platform.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "app/program.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/native/instance_lock.h"
#include "replay/game.h"
#include "replay/shelf.h"

namespace {
constexpr int kNoDisplayExitCode = 2;
// `mikiwame --replay FILE`: the game of one replay file in a window, then the program ends.
// It writes nothing, so it needs no lock against a copy that plays.
int WatchFile(const std::string& path) {
  std::string bytes, reason;
  replay::Replay game;
  const auto files = platform::CreatePosixFiles();
  if (!replay::ReadReplayFile(*files, path, bytes, reason) ||
      !replay::Decode(bytes, game, reason)) {
    std::fprintf(stderr, "見極王: %s: %s\n", path.c_str(), reason.c_str());
    return 1;
  }
  std::unique_ptr<platform::Backend> window;
  try {
    window = platform::CreateSdlBackend();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "見極王: %s\n", e.what());
    return kNoDisplayExitCode;
  }
  reason = replay::Watch(game, std::move(window));
  if (reason.empty()) return 0;
  std::fprintf(stderr, "見極王: %s: %s\n", path.c_str(), reason.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--replay") return WatchFile(argv[2]);
  platform::NamedLock guard;
  if (!guard.Acquire("kiwamero@" + platform::DisplaySession())) return 1;
  // The pictures are read while SDL and the window system start.
  const std::string exe = platform::RunningProgramFile();
  if (!exe.empty()) ReadStartPicturesAhead(*platform::CreatePosixFiles(), exe);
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

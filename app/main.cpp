// Program entry: one instance per user and display, then the application on the SDL platform.
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Unit1.h"
#include "app/program.h"
#include "app/world/world_desk.h"
#include "app/world/world_settings.h"
#include "app/world_panel.h"
#include "game/learn_daily.h"
#include "game/learn_data.h"
#include "platform/backend.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/messages.h"
#include "platform/native/instance_lock.h"
#include "replay/game.h"
#include "replay/shelf.h"

namespace {
constexpr int kNoDisplayExitCode = 2;
constexpr int kUsageExitCode = 2;

constexpr const char* kUsage =
    "使い方: mikiwame [オプション]\n"
    "  (なし)                  ゲームを始める\n"
    "  --replay FILE           リプレイ FILE を再生して終わる\n"
    "  --world URL|on|off      世界ランキングの送り先を決める / 参加する / やめる\n"
    "  --world-name NAME       世界ランキングに使う名前\n"
    "  --list-pairs LEVEL      レベル LEVEL の組を出して終わる\n"
    "  --daily-set N           #N の日の 25 組を出して終わる\n"
    "  -h, --help              この説明を出して終わる\n"
    "  --version               版を出して終わる\n";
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

// `mikiwame --world URL|on|off` and `mikiwame --world-name NAME`: the world ranking's
// settings, written beside pekoto.dat; the game does not start.
int SetWorld(const std::string& option, const std::string& value) {
  const auto files = platform::CreatePosixFiles();
  world::SettingsFile file(*files);
  std::string why;
  world::Settings s = file.Load(&why);
  if (!why.empty()) std::fprintf(stderr, "見極王: %s\n", why.c_str());
  if (option == "--world-name") {
    if (!value.empty() && !world::SettingsFile::NameFromUtf8(value, s.name, &why)) {
      std::fprintf(stderr, "見極王: %s\n", why.c_str());
      return 1;
    }
    if (value.empty()) s.name.clear();
  } else if (value == "on" || value == "off") {
    if (value == "on" && s.address.empty()) {
      std::fprintf(stderr, "見極王: no address set: mikiwame --world URL\n");
      return 1;
    }
    s.on = value == "on";
  } else {
    if (!world::SettingsFile::CheckAddress(value, &why)) {
      std::fprintf(stderr, "見極王: %s\n", why.c_str());
      return 1;
    }
    s.address = value;
    s.on = true;
  }
  if (!file.Save(s, &why)) {
    std::fprintf(stderr, "見極王: %s: %s\n",
                 files->FullPath(world::SettingsFile::kFileName).c_str(), why.c_str());
    return 1;
  }
  std::printf("world ranking %s%s%s\n", s.on ? "on" : "off", s.address.empty() ? "" : ": ",
              s.address.c_str());
  return 0;
}

// `mikiwame --list-pairs LEVEL`: the look-alike pairs of a level (1-6, 8, 9), most alike
// first, as `odd<TAB>common<TAB>likeness` lines.
// The learners' data beside the program; false after saying why.
bool LoadInstalledLibrary(learn::Library& library) {
  const auto files = platform::CreatePosixFiles();
  std::error_code ec;
  std::string exe = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  std::string error;
  if (ec || !learn::LoadLibrary(*files, GameDataFolder(*files, exe), library, error)) {
    std::fprintf(stderr, "見極王: %s\n", ec ? ec.message().c_str() : error.c_str());
    return false;
  }
  return true;
}

int ListPairs(const std::string& level) {
  int n = 0;
  if (level.size() != 1 || !learn::IsLevel(n = level[0] - '0')) {
    std::fprintf(stderr, "見極王: no level %s: the levels are 1 to 6, 8 and 9\n", level.c_str());
    return 2;
  }
  learn::Library library;
  if (!LoadInstalledLibrary(library)) return 1;
  for (const learn::Pair& p : library.pairs) {
    if (p.level == n) {
      std::printf("%s\t%s\t%s\n", p.odd.c_str(), p.common.c_str(),
                  learn::LikenessText(p.likeness).c_str());
    }
  }
  return 0;
}

// `mikiwame --daily-set N`: day N's pairs, odd<TAB>common, least alike first.
int PrintDailySet(const std::string& number) {
  const bool digits = !number.empty() && number.size() <= 7 &&
                      number.find_first_not_of("0123456789") == std::string::npos;
  const long day = digits ? std::stol(number) : 0;
  if (day < 1 || day > learn::kLastDay) {
    std::fprintf(stderr, "見極王: 日の番号は 1 から %d です: %s\n", learn::kLastDay,
                 number.c_str());
    return kUsageExitCode;
  }
  learn::Library library;
  if (!LoadInstalledLibrary(library)) return 1;
  const std::vector<learn::Pair> set = learn::DailyStages(library, static_cast<std::int32_t>(day));
  if (set.empty()) {
    std::fprintf(stderr, "見極王: 組が足りません\n");
    return 1;
  }
  for (const learn::Pair& p : set) std::printf("%s\t%s\n", p.odd.c_str(), p.common.c_str());
  return 0;
}

// A replay from the service, watched in the game's own window.
std::string WatchFromService(const std::string& bytes) {
  replay::Replay game;
  std::string reason;
  if (!replay::Decode(bytes, game, reason)) return reason;
  return replay::WatchHere(game);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2) {
    const std::string option = argv[1];
    if (argc == 2 && (option == "--help" || option == "-h")) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argc == 2 && option == "--version") {
      std::printf("mikiwame %s\n", MIKIWAME_VERSION);
      return 0;
    }
    if (argc == 3 && option == "--replay") return WatchFile(argv[2]);
    if (argc == 3 && option == "--list-pairs") return ListPairs(argv[2]);
    if (argc == 3 && option == "--daily-set") return PrintDailySet(argv[2]);
    if (argc == 3 && (option == "--world" || option == "--world-name"))
      return SetWorld(option, argv[2]);
    // Anything else would start a game the player did not ask for.
    std::fprintf(stderr, "見極王: 使えないオプションです: %s\n%s", option.c_str(), kUsage);
    return kUsageExitCode;
  }
  const std::string lockName = "kiwamero@" + platform::DisplaySession();
  platform::NamedLock guard;
  if (!guard.Acquire(lockName)) {
    // The code stays 1 for scripts that test for a running copy; the player learns why here
    // and finds the running game in front.
    const bool raised = platform::AskToRaise(lockName, 2000);
    std::fprintf(
        stderr, "見極王: %s\n",
        raised ? platform::messages::kAlreadyRunningRaised : platform::messages::kAlreadyRunning);
    return 1;
  }
  platform::RaiseRequests raiseRequests;
  replay::RecordingBackend* recorder = nullptr;
  try {
    auto recorded = replay::RecordGames(platform::CreateSdlBackend());
    recorder = recorded.get();
    platform::SetBackend(std::move(recorded));
    raiseRequests.Listen(lockName, platform::sdl::RaiseWindowSoon);
  } catch (const std::exception& e) {
    // No window system: 1 would say another copy runs.
    std::fprintf(stderr, "見極王: %s\n", e.what());
    return kNoDisplayExitCode;
  }
  // Each ranked game's replay beside the settings-and-ranking file. A replay that cannot be
  // written costs the player nothing else: said on the terminal, the game goes on.
  replay::Shelf shelf(platform::Files(), "replays/");
  // The world ranking: nothing is asked or sent until the player switches it on.
  const auto http = platform::CreateCurlHttp();
  auto desk = std::make_unique<world::Desk>(platform::Files(), *http,
                                            [] { return std::int64_t{std::time(nullptr)}; });
  desk->say = [](const std::string& text) { std::fprintf(stderr, "見極王: %s\n", text.c_str()); };
  desk->watchReplay = WatchFromService;
  desk->Start();
  recorder->seedAtPress = [&desk](int difficulty) { return desk->SeedAtPress(difficulty); };
  recorder->dailyAtPress = [&desk](std::uint32_t seed) {
    if (Form1 && Form1->FirstPlayOfToday()) desk->DailyAtPress(seed);
  };
  recorder->onFinished = [&shelf, &desk](const replay::Replay& game) {
    std::string error;
    if (!shelf.Keep(game, error))
      std::fprintf(stderr, "見極王: replay not kept: %s\n", error.c_str());
    // Practice plays no issued seed: nothing of it goes to the world ranking but a day's game,
    // which the desk sends only when the service issued that very day's.
    if (!game.start.practice || game.start.difficulty == learn::kDailyLevel) {
      desk->Finished(game.start.difficulty, game.start.seed, game.outcome.name,
                     replay::Encode(game));
    }
  };
  SetRankingResetHook([&shelf] { shelf.SetAside(); });
  SetTableSaver(SaveTable);
  SetReplayWatcher(replay::ShelfWatcher(shelf));
  SetWorldPanel(desk.get());
  int code = RunApplication();
  SetWorldPanel(nullptr);
  SetReplayWatcher(nullptr);
  recorder->seedAtPress = nullptr;
  recorder->dailyAtPress = nullptr;
  recorder->onFinished = nullptr;
  desk.reset();
  SetTableSaver(nullptr);
  SetRankingResetHook(nullptr);
  raiseRequests.Stop();
  guard.Release();
  platform::SetBackend(nullptr);
  return code;
}

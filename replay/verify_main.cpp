// mikiwame-verify FILE: plays a replay headless and prints its outcome as one line of JSON.
// Exits 0 only when the replay is valid and its recorded outcome is what playing it gives.
// mikiwame-verify --review FILE: the same check, then the game's review for a learner
// (replay/review_json.h).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/program.h"
#include "platform/files.h"
#include "replay/format.h"
#include "replay/game.h"
#include "replay/review_json.h"

int main(int argc, char** argv) {
  std::string file, program;
  bool review = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--program") == 0 && i + 1 < argc) {
      program = argv[++i];
    } else if (std::strcmp(argv[i], "--review") == 0 && !review) {
      review = true;
    } else if (file.empty() && argv[i][0] != '-') {
      file = argv[i];
    } else {
      file.clear();
      break;
    }
  }
  if (file.empty()) {
    std::fprintf(stderr,
                 "usage: mikiwame-verify [--program PATH] [--review] FILE\n"
                 "  PATH: the program to play as (default: this one; its data folder holds the\n"
                 "  pairs of practice games and the review's readings and meanings)\n");
    return 2;
  }
  if (program.empty()) {
    std::error_code ec;
    program = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (ec) program = argv[0];
  }
  replay::VerifyResult result;
  std::string bytes;
  const auto files = platform::CreatePosixFiles();
  if (replay::ReadReplayFile(*files, file, bytes, result.reason)) {
    result = replay::Verify(bytes, {program});
  }
  if (review && result.ok) {
    learn::Library library;
    std::string error;
    if (!learn::LoadLibrary(*files, GameDataFolder(*files, program), library, error)) {
      std::fprintf(stderr, "mikiwame-verify: %s\n", error.c_str());
      return 1;
    }
    std::printf("%s\n", replay::ReviewJson(result, library).c_str());
    return 0;
  }
  std::printf("%s\n", replay::ToJson(result).c_str());
  return result.ok ? 0 : 1;
}

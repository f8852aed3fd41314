// mikiwame-verify FILE: plays a replay headless and prints its outcome as one line of JSON.
// Exits 0 only when the replay is valid and its recorded outcome is what playing it gives.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/files.h"
#include "replay/format.h"
#include "replay/game.h"

int main(int argc, char** argv) {
  std::string file, program;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--program") == 0 && i + 1 < argc) {
      program = argv[++i];
    } else if (file.empty() && argv[i][0] != '-') {
      file = argv[i];
    } else {
      file.clear();
      break;
    }
  }
  if (file.empty()) {
    std::fprintf(stderr,
                 "usage: mikiwame-verify [--program PATH] FILE\n"
                 "  PATH: the program to play as (default: this one; no file of it is read)\n");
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
  std::printf("%s\n", replay::ToJson(result).c_str());
  return result.ok ? 0 : 1;
}

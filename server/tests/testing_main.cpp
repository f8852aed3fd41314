// The server with the test-only replay checker, for the tests that run it as a process (kill,
// restart, two processes, faults inside the checker) and for the benchmark. Never installed.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "fake_replay.h"
#include "server/cli.h"

namespace {

using mikiwame::server::Verification;

// A word before a test replay asks the checker to go wrong, as the real one might on input
// crafted against it.
std::string_view Word(std::string_view bytes) {
  const std::string_view w = bytes.substr(0, bytes.find(' '));
  for (const char* known : {"CRASH", "HANG", "HOG", "SOCKET", "WRITE", "READ"})
    if (w == known) return w;
  return {};
}

bool Peek(std::string_view bytes, mikiwame::server::Claim& claim) {
  const std::string_view w = Word(bytes);
  return mikiwame::server::testing::PeekFakeReplay(w.empty() ? bytes : bytes.substr(w.size() + 1),
                                                   claim);
}

Verification Misbehave(std::string_view bytes) {
  const std::string_view what = Word(bytes);
  if (what == "CRASH") std::raise(SIGSEGV);
  if (what == "HANG")
    for (volatile int spin = 0;; spin = spin + 1) {
    }
  if (what == "HOG") {
    std::vector<std::vector<char>> held;
    for (;;) held.emplace_back(64 << 20, 'x');
  }
  Verification v;
  v.reason = "the checker got out: ";
  if (what == "SOCKET") {
    v.reason += std::to_string(socket(AF_INET, SOCK_STREAM, 0));
    return v;
  }
  if (what == "READ") {
    v.reason += std::to_string(open("/etc/passwd", O_RDONLY));
    return v;
  }
  if (what == "WRITE") {
    v.reason += std::to_string(open("/tmp/mikiwame-checker-wrote", O_WRONLY | O_CREAT, 0600));
    return v;
  }
  return mikiwame::server::testing::VerifyFakeReplay(bytes);
}

}  // namespace

int main(int argc, char** argv) {
  return mikiwame::server::RunMain(argc, argv, mikiwame::server::Checker(Misbehave, Peek));
}

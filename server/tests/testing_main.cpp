// The server with the test-only replay checker, for the tests that run it as a process (kill,
// restart, two processes) and for the benchmark. Never installed.
#include "fake_replay.h"
#include "server/cli.h"

int main(int argc, char** argv) {
  return mikiwame::server::RunMain(argc, argv, mikiwame::server::testing::VerifyFakeReplay);
}

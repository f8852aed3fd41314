// make_replay FILE: a short ranked game of 鬼簡 played by the headless player, its replay
// written to FILE. The browser tests import it as a replay made on the desktop.
#include <cstdio>
#include <fstream>

#include "replay/format.h"
#include "replay/testing/headless_player.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_replay FILE\n");
    return 2;
  }
  replay::testing::Plan plan;
  plan.difficulty = 1;
  // Four stages right, then a miss: enough to take a place, a few seconds to watch.
  plan.answers = {replay::testing::Answer(),
                  replay::testing::Answer(),
                  replay::testing::Answer(),
                  replay::testing::Answer(),
                  {replay::testing::Answer::Wrong, 400}};
  plan.name = "desktop";
  const replay::testing::Run run = replay::testing::PlayPlan(plan, true);
  if (!run.replay) {
    std::fprintf(stderr, "make_replay: the game was not recorded\n");
    return 1;
  }
  const std::string bytes = replay::Encode(*run.replay);
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) {
    std::fprintf(stderr, "make_replay: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("{\"score\":%d,\"bytes\":%zu}\n", static_cast<int>(run.score), bytes.size());
  return 0;
}

// make_replay FILE: a short ranked game of 鬼簡 played by the headless player, its replay
// written to FILE. The browser tests import it as a replay made on the desktop.
// make_replay --set DIR: the headless games of the checked-in replays (tests/golden/), each
// written to DIR under its name, after the format version it is written in.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "game/daily_clock.h"
#include "replay/backends.h"
#include "replay/format.h"
#include "replay/game.h"
#include "replay/testing/headless_player.h"

namespace {

using replay::testing::Answer;
using replay::testing::Answers;
using replay::testing::Device;
using replay::testing::Plan;

bool Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (out.flush()) return true;
  std::fprintf(stderr, "make_replay: cannot write %s\n", path.c_str());
  return false;
}

struct Named {
  const char* file;
  Plan plan;
  std::size_t errorBoxes;
};

std::vector<Named> Set() {
  std::vector<Named> set;
  Plan clear;  // all 25 stages of 鬼簡 by mouse, music on, a name in kanji
  clear.difficulty = 1;
  clear.answers = {Answer{Answer::Right, 450, Device::Mouse}};
  clear.name = "見極太郎";
  clear.musicOn = true;
  set.push_back({"easy-clear-mouse.rpl", clear, 0});

  Plan miss;  // chosen by keys, three stages by keys, then a wrong cell by keys
  miss.difficulty = 2;
  miss.press = Device::Keys;
  miss.answers = Answers(3, Device::Keys, 700, Answer{Answer::Wrong, 500, Device::Keys});
  set.push_back({"normal-miss-keys.rpl", miss, 0});

  Plan timeOut;  // chosen by pad, two stages by pad, then the clock runs out
  timeOut.difficulty = 3;
  timeOut.press = Device::Pad;
  timeOut.answers = Answers(2, Device::Pad, 900, Answer{Answer::Wait, 0, Device::Mouse});
  timeOut.calendar = 1700001234;
  set.push_back({"hard-timeout-pad.rpl", timeOut, 0});

  Plan box;  // music on and 鬼中's tune unreadable: an error box before the first stage
  box.difficulty = 2;
  box.musicOn = true;
  box.failingTunes = {"mus02.ppr"};
  box.answers = Answers(2, Device::Mouse, 600, Answer{Answer::Wrong, 400, Device::Mouse});
  set.push_back({"normal-tune-error-box.rpl", box, 1});

  Plan ranked;  // seven quick stages rank on 鬼畜's default table; the click on a frame's edge
  ranked.difficulty = 3;
  ranked.pressOnFrameEdge = true;
  ranked.answers = Answers(7, Device::Mouse, 300, Answer{Answer::Wrong, 300, Device::Mouse});
  ranked.name = "砂の男";
  set.push_back({"hard-ranked-mouse.rpl", ranked, 0});

  Plan paste = ranked;  // a long text pasted into the name field, nothing typed
  paste.name.clear();
  for (int i = 0; i < 200; ++i) paste.pasted += "pasted line " + std::to_string(i) + "\n";
  set.push_back({"hard-paste-name.rpl", paste, 0});

  Plan longest = ranked;  // the name typed as late as the rules let a game last
  const auto quick = replay::testing::PlayPlan(ranked, true);
  const replay::VerifyResult played =
      replay::Verify(replay::Encode(*quick.replay), {std::string(MIKIWAME_DATA_DIR) + "mikiwame"});
  longest.nameAfterMs = static_cast<std::uint32_t>(replay::kMaxGameMs - played.playedMs - 2000);
  set.push_back({"hard-longest-name-entry.rpl", longest, 0});

  Plan daily;  // day #2's set (2027-01-02 in Japan) from D on the title: three stages, a miss
  daily.daily = true;
  daily.calendar = learn::DayStart(2) + 5 * 3600;
  daily.answers = Answers(3, Device::Mouse, 800, Answer{Answer::Wrong, 500, Device::Mouse});
  set.push_back({"daily-2-mouse.rpl", daily, 0});

  Plan practice;  // practice of level 3 from L on the title, answered by keys, then a miss
  practice.practiceLevel = 3;
  practice.answers = Answers(4, Device::Keys, 900, Answer{Answer::Wrong, 600, Device::Keys});
  set.push_back({"practice-level3-keys.rpl", practice, 0});
  return set;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--set") == 0) {
    for (const Named& n : Set()) {
      const replay::testing::Run run = replay::testing::PlayPlan(n.plan, true);
      if (!run.replay || run.errorBoxes != n.errorBoxes) {
        std::fprintf(stderr, "make_replay: %s: not recorded as planned\n", n.file);
        return 1;
      }
      const std::string bytes = replay::Encode(*run.replay);
      // Named with the format version: a set made again never stands in for an older one.
      const std::string name = "v" + std::to_string(replay::kVersion) + "-" + n.file;
      if (!Write(std::string(argv[2]) + "/" + name, bytes)) return 1;
      std::printf("%s %zu bytes\n", name.c_str(), bytes.size());
    }
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_replay FILE | make_replay --set DIR\n");
    return 2;
  }
  Plan plan;
  plan.difficulty = 1;
  // Four stages right, then a miss: enough to take a place, a few seconds to watch.
  plan.answers = Answers(4, Device::Mouse, 400, Answer{Answer::Wrong, 400});
  plan.name = "desktop";
  const replay::testing::Run run = replay::testing::PlayPlan(plan, true);
  if (!run.replay) {
    std::fprintf(stderr, "make_replay: the game was not recorded\n");
    return 1;
  }
  const std::string bytes = replay::Encode(*run.replay);
  if (!Write(argv[1], bytes)) return 1;
  std::printf("{\"score\":%d,\"bytes\":%zu}\n", static_cast<int>(run.score), bytes.size());
  return 0;
}

// The review score on scripted play and on play shaped like people's: the bots a ranking meets
// (the headless player on issued seeds at steady or log-normal speeds, by mouse, keys and pad)
// are held for review; a person's pointer paths and uneven answers are not, nor a tap player's.
#include "replay/review.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

#include "replay/format.h"
#include "replay/stream.h"
#include "replay/testing/headless_player.h"
#include "server/service.h"
#include "server/verifier.h"

namespace mikiwame::server::testing {
namespace {

using replay::testing::Answer;
using replay::testing::Device;

const char* DeviceName(Device d) {
  return d == Device::Mouse ? "mouse" : d == Device::Keys ? "keys" : "pad";
}

// A whole game of 25 right answers, timed by `next`, verified as the service verifies it.
template <typename Next>
VerifiedGame PlayBot(std::uint32_t seed, int difficulty, Device by, Next next) {
  replay::testing::Plan plan;
  plan.difficulty = difficulty;
  plan.press = by;
  plan.seed = seed;
  plan.drawing = false;
  for (int i = 0; i < 25; ++i) plan.answers.push_back(Answer{Answer::Right, next(), by});
  const auto run = replay::testing::PlayPlan(plan, true);
  EXPECT_TRUE(run.replay.has_value());
  if (!run.replay) return {};
  Verification v = VerifyReplay(replay::Encode(*run.replay));
  EXPECT_TRUE(v.ok) << v.reason;
  return v.game;
}

TEST(Review, TheIssuesBotsAreHeldForReview) {
  const int threshold = Rules{}.review_threshold;
  struct Kind {
    const char* name;
    Device by;
    std::function<std::uint32_t(std::mt19937&)> ms;
  };
  const Kind kinds[] = {
      {"steady 300-950 ms", Device::Mouse,
       [](std::mt19937& g) { return std::uniform_int_distribution<std::uint32_t>(300, 950)(g); }},
      {"steady 300-950 ms", Device::Keys,
       [](std::mt19937& g) { return std::uniform_int_distribution<std::uint32_t>(300, 950)(g); }},
      {"steady 300-950 ms", Device::Pad,
       [](std::mt19937& g) { return std::uniform_int_distribution<std::uint32_t>(300, 950)(g); }},
      {"log-normal, median 650 ms, sigma 0.25", Device::Mouse,
       [](std::mt19937& g) {
         return static_cast<std::uint32_t>(std::clamp(
             std::lognormal_distribution<double>(std::log(650.0), 0.25)(g), 300.0, 4000.0));
       }},
      {"log-normal, median 650 ms, sigma 0.25", Device::Keys,
       [](std::mt19937& g) {
         return static_cast<std::uint32_t>(std::clamp(
             std::lognormal_distribution<double>(std::log(650.0), 0.25)(g), 300.0, 4000.0));
       }},
  };
  std::printf("| bot | device | games | flagged | review scores | seen |\n");
  for (const Kind& k : kinds) {
    int flagged = 0, games = 0;
    std::string scores, notes;
    for (std::uint32_t seed : {11u, 2027u, 90210u}) {
      std::mt19937 gen(seed);
      const VerifiedGame g =
          PlayBot(seed * 7919u, 1 + static_cast<int>(seed % 3), k.by, [&] { return k.ms(gen); });
      ++games;
      flagged += g.review >= threshold;
      scores += (scores.empty() ? "" : ", ") + std::to_string(g.review);
      if (notes.empty()) notes = g.review_notes;
      EXPECT_GE(g.review, threshold)
          << k.name << " by " << DeviceName(k.by) << ": " << g.review_notes;
    }
    std::printf("| %s | %s | %d | %d | %s | %s |\n", k.name, DeviceName(k.by), games, flagged,
                scores.c_str(), notes.c_str());
  }
}

// Play written record by record, as a person's desktop would hand it to the game: the pointer
// travels to each cell over many moves, answers take from one second to several.
replay::Replay Shaped(bool paths, const std::vector<std::uint32_t>& answers) {
  replay::Replay r;
  r.start.firstTick = 1000;
  replay::StreamWriter w(r.start.firstTick);
  std::uint32_t t = r.start.firstTick;
  std::mt19937 gen(5);
  auto poll = [&](const platform::Event* ev) { w.Event(replay::Call::Poll, ev); };
  for (std::uint32_t ms : answers) {
    for (std::uint32_t at = 0; at < ms; at += 16) {
      t += 16 + gen() % 2;
      w.Ticks(t);
      if (paths && at + 400 > ms) {
        platform::Event mv;
        mv.type = platform::Event::MouseMove;
        mv.x = static_cast<int>(100 + at % 300), mv.y = static_cast<int>(200 + at % 50);
        poll(&mv);
      }
      poll(nullptr);
    }
    platform::Event down;
    down.type = platform::Event::MouseDown;
    down.button = 1;
    down.x = 300, down.y = 200;
    poll(&down);
    poll(nullptr);
  }
  r.stream = w.bytes();
  return r;
}

TEST(Review, PeoplesPlayIsNotHeld) {
  const int threshold = Rules{}.review_threshold;
  // Answer times as people's go: a glance, a long look.
  const std::vector<std::uint32_t> person = {2300, 1400, 4100, 1900, 3300, 1200, 2600,
                                             5200, 1700, 2900, 1500, 3800, 2100, 1300};
  const replay::ReviewResult mouse = replay::Review(Shaped(true, person), person);
  EXPECT_EQ(mouse.score, 0) << mouse.notes;
  // Taps on a touch screen come without moves: that alone holds nothing back.
  const replay::ReviewResult taps = replay::Review(Shaped(false, person), person);
  EXPECT_LT(taps.score, threshold) << taps.notes;
  EXPECT_GT(taps.score, 0) << taps.notes;
  // A fast player with a mouse is seen, but not held back on that alone.
  const std::vector<std::uint32_t> quick = {310, 980, 450, 900, 330, 760, 990, 380, 600, 940};
  const replay::ReviewResult fast = replay::Review(Shaped(true, quick), quick);
  EXPECT_LT(fast.score, threshold) << fast.notes;
  EXPECT_GT(fast.score, 0) << fast.notes;
}

// The golden set's games played the way people play, in a real window or a page (not the
// headless player's scripted ones): none is held back.
TEST(Review, TheGoldenSetsPeoplesPlayIsNotHeld) {
  const int threshold = Rules{}.review_threshold;
  std::ifstream manifest(MIKIWAME_GOLDEN_DIR "manifest.tsv");
  std::string line;
  int seen = 0;
  while (std::getline(manifest, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::string file = line.substr(0, line.find('\t'));
    const std::string made =
        line.substr(file.size() + 1, line.find('\t', file.size() + 1) - file.size() - 1);
    if (made.find("make_replay") != std::string::npos) continue;
    std::ifstream in(MIKIWAME_GOLDEN_DIR + file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Verification v = VerifyReplay(bytes);
    ASSERT_TRUE(v.ok) << file << ": " << v.reason;
    EXPECT_LT(v.game.review, threshold) << file << ": " << v.game.review_notes;
    ++seen;
  }
  EXPECT_GT(seen, 0);
}

}  // namespace
}  // namespace mikiwame::server::testing

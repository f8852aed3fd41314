// Verification rate: whole 25-stage games, recorded by the headless player, played again by
// the verifier (decoding, checking, playing without drawing, comparing the outcome). The floor
// is the same game played by the headless player on the fake platform with drawing switched
// off, without a recorder or a verifier. BM_VerifyOnThreads verifies on 1, 2 and every core at
// once: games of the three difficulties, each seeded by its own start-up clock.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

#include "replay/format.h"
#include "replay/game.h"
#include "replay/testing/headless_player.h"

namespace {

using replay::testing::Answer;
using replay::testing::Device;
using replay::testing::Plan;

// A cleared game of difficulty d: answers after 0.6 to 1.8 s, as a quick player gives them.
Plan WholeGame(int d) {
  Plan p;
  p.difficulty = d;
  p.drawing = false;
  p.name = "Bench";
  std::mt19937 random(static_cast<unsigned>(d));
  p.answers.clear();
  for (int s = 1; s <= 25; ++s) {
    p.answers.push_back(
        {Answer::Right, 600 + static_cast<std::uint32_t>(random() % 1200), Device::Mouse});
  }
  return p;
}

const std::string& ReplayOf(int d) {
  static std::string bytes[4];
  if (bytes[d].empty()) {
    auto run = replay::testing::PlayPlan(WholeGame(d), true);
    if (run.replay) bytes[d] = replay::Encode(*run.replay);
  }
  return bytes[d];
}

void BM_VerifyWholeGame(benchmark::State& state) {
  const int d = static_cast<int>(state.range(0));
  const std::string& bytes = ReplayOf(d);
  const replay::VerifyOptions options{std::string(MIKIWAME_DATA_DIR) + "mikiwame"};
  for (auto _ : state) {
    replay::VerifyResult r = replay::Verify(bytes, options);
    if (!r.ok || r.outcome.stage != 26) {
      state.SkipWithError(("not verified: " + r.reason).c_str());
      break;
    }
  }
  state.counters["games/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["replay_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_VerifyWholeGame)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// Whole games of every difficulty, on seeds from six start-up clocks.
const std::vector<std::string>& Games() {
  static const std::vector<std::string> games = [] {
    std::vector<std::string> out;
    for (int i = 0; i < 6; ++i) {
      Plan p = WholeGame(1 + i % 3);
      p.calendar = 1767312000 + 7919 * i;
      auto run = replay::testing::PlayPlan(p, true);
      if (run.replay) out.push_back(replay::Encode(*run.replay));
    }
    return out;
  }();
  return games;
}

void BM_VerifyOnThreads(benchmark::State& state) {
  const std::vector<std::string>& games = Games();
  const replay::VerifyOptions options{std::string(MIKIWAME_DATA_DIR) + "mikiwame"};
  std::size_t next = static_cast<std::size_t>(state.thread_index());
  for (auto _ : state) {
    replay::VerifyResult r = replay::Verify(games[next++ % games.size()], options);
    if (!r.ok || r.outcome.stage != 26) {
      state.SkipWithError(("not verified: " + r.reason).c_str());
      break;
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_VerifyOnThreads)
    ->Threads(1)
    ->Threads(2)
    ->Threads(static_cast<int>(std::max(2u, std::thread::hardware_concurrency())))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_PlayWholeGameUndrawn(benchmark::State& state) {
  const Plan plan = WholeGame(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto run = replay::testing::PlayPlan(plan, false);
    if (run.stage != 26) {
      state.SkipWithError("the game was not cleared");
      break;
    }
  }
  state.counters["games/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlayWholeGameUndrawn)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace

#include "replay/review.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "replay/stream.h"

namespace replay {

namespace {

// Each sign alone is something a person may do now and then; the service's threshold asks
// for two of them.
constexpr int kAllFast = 35;    // every grid answered within a second
constexpr int kEven = 30;       // answer times spread less than people's
constexpr int kJumps = 40;      // the pointer lands on the cell without travelling there
constexpr int kMetronome = 30;  // presses at one exact interval, again and again

struct Seen {
  std::vector<int> movesBeforeClick;  // pointer moves since the previous click, per click
  std::vector<std::uint32_t> pressIntervals;
};

Seen Read(const Replay& r) {
  Seen s;
  StreamReader in(r.stream, r.start.firstTick);
  std::uint32_t tick = r.start.firstTick;
  int moves = 0;
  bool pressed = false;
  std::uint32_t lastPress = 0;
  for (;;) {
    Call c;
    if (!in.PeekCall(0, c)) break;
    if (c == Call::Ticks) {
      if (!in.Ticks(tick)) break;
      continue;
    }
    if (c != Call::Poll && c != Call::TakeMouse) {
      if (!in.Skip(c)) break;
      continue;
    }
    bool got = false;
    platform::Event ev;
    if (!in.Event(c, got, ev)) break;
    if (!got) continue;
    const bool press = (ev.type == platform::Event::KeyDown && !ev.repeat) ||
                       ev.type == platform::Event::PadDown ||
                       (ev.type == platform::Event::MouseDown && ev.button == 1);
    if (ev.type == platform::Event::MouseMove) ++moves;
    if (ev.type == platform::Event::MouseDown && ev.button == 1) {
      s.movesBeforeClick.push_back(moves);
      moves = 0;
    }
    if (press) {
      // Only presses in one run of play: a pause of seconds is thinking, not rhythm.
      if (pressed && tick - lastPress < 2000) s.pressIntervals.push_back(tick - lastPress);
      pressed = true;
      lastPress = tick;
    }
  }
  return s;
}

void Note(ReviewResult& out, int weight, const std::string& what) {
  out.score += weight;
  if (!out.notes.empty()) out.notes += "; ";
  out.notes += what;
}

}  // namespace

ReviewResult Review(const Replay& r, const std::vector<std::uint32_t>& answerMs) {
  ReviewResult out;
  const std::size_t n = answerMs.size();
  if (n >= 5 &&
      std::all_of(answerMs.begin(), answerMs.end(), [](std::uint32_t ms) { return ms < 1000; }))
    Note(out, kAllFast, "all " + std::to_string(n) + " answers under a second");
  if (n >= 8) {
    // People's answer times spread over a wide range: the search takes a glance one stage,
    // a long look the next. Measured on the logarithm, so a slow player is judged alike.
    double mean = 0, var = 0;
    for (std::uint32_t ms : answerMs) mean += std::log(std::max(1u, ms));
    mean /= static_cast<double>(n);
    for (std::uint32_t ms : answerMs) {
      const double d = std::log(std::max(1u, ms)) - mean;
      var += d * d;
    }
    const double spread = std::sqrt(var / static_cast<double>(n - 1));
    if (spread < 0.35) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "answer times evener than people's (log spread %.2f)", spread);
      Note(out, kEven, buf);
    }
  }
  const Seen seen = Read(r);
  const std::size_t clicks = seen.movesBeforeClick.size();
  const std::size_t jumps = static_cast<std::size_t>(
      std::count_if(seen.movesBeforeClick.begin(), seen.movesBeforeClick.end(),
                    [](int moves) { return moves <= 2; }));
  if (clicks >= 4 && jumps * 10 >= clicks * 6)
    Note(out, kJumps,
         std::to_string(jumps) + " of " + std::to_string(clicks) +
             " clicks with the pointer jumping there");
  const std::size_t k = seen.pressIntervals.size();
  if (k >= 8) {
    std::map<std::uint32_t, std::size_t> count;
    for (std::uint32_t d : seen.pressIntervals) ++count[d];
    std::size_t most = 0;
    for (const auto& [d, c] : count) most = std::max(most, c);
    if (most * 10 >= k * 8)
      Note(out, kMetronome,
           std::to_string(most) + " of " + std::to_string(k) + " presses at one exact interval");
  }
  return out;
}

}  // namespace replay

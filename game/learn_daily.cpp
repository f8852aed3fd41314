/*
 * Picks a day's pairs from the library, words the text a player shares, and keeps the record of
 * days played. The selection depends only on the library and the day number, so equal inputs give
 * equal stages. The record is held as a list in rising day order: parsing refuses another order,
 * inserting preserves it, and the best streak is counted from neighbours in it.
 */
#include "game/learn_daily.h"

#include <algorithm>
#include <cstdio>

namespace learn {
namespace {

struct SplitMix64 {
  std::uint64_t state;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
};

}  // namespace

std::vector<Pair> DailyStages(const Library& library, std::int32_t day) {
  std::vector<const Pair*> all;
  for (const Pair& p : library.pairs) {
    if (p.level >= 1 && p.level <= 8) all.push_back(&p);
  }
  std::vector<Pair> out;
  constexpr std::size_t kStages = 25;
  // With at least 25 pairs no band below is empty, so the remainder there never divides by zero.
  if (all.size() < kStages || day < 1) return out;
  // Least alike first; the file's order among equals.
  std::stable_sort(all.begin(), all.end(),
                   [](const Pair* a, const Pair* b) { return a->likeness < b->likeness; });
  SplitMix64 random{static_cast<std::uint64_t>(day)};
  const std::size_t n = all.size();
  for (std::size_t band = 0; band < kStages; ++band) {
    // Neighbouring bands share their bound, so they cover the list without gap or overlap. With 60
    // pairs the first three hold indexes 0 to 1, 2 to 3 and 4 to 6.
    const std::size_t lo = band * n / kStages, hi = (band + 1) * n / kStages;
    out.push_back(*all[lo + random.Next() % (hi - lo)]);
  }
  return out;
}

std::string DailyRulesText(const Library& library, std::int32_t day) {
  std::string text = "daily " + std::to_string(day) + "\n";
  for (const Pair& p : DailyStages(library, day)) text += p.odd + p.common + "\n";
  return text;
}

const char* MarkOf(const StageReview& s) {
  if (s.result != StageResult::kFound) return "🟥";
  if (s.ms <= 3000) return "🟩";
  if (s.ms <= 6000) return "🟨";
  return "🟧";
}

std::string GroupedNumber(std::int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: 11840 gets one before index
    // 2, with three left.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

std::string ShareText(std::int32_t day, int stagesCleared, std::int32_t score,
                      const std::vector<StageReview>& stages, bool archive) {
  std::string text = "見極王 #" + std::to_string(day) + (archive ? " (過去問)" : "") + " " +
                     std::to_string(stagesCleared) + "/25 " + GroupedNumber(score) + "\n";
  for (std::size_t i = 0; i < stages.size(); ++i) {
    // Five marks a row: a row per five stages reads at a glance.
    if (i > 0 && i % 5 == 0) text += "\n";
    text += MarkOf(stages[i]);
  }
  return text;
}

}  // namespace learn

namespace learn {

bool ParseDailyRecord(const std::string& text, DailyRecord& out, std::string& error) {
  out = DailyRecord();
  return EachLine(text, kDailyFileLimit, error, [&](const std::string& line, std::string& why) {
    const std::vector<std::string> f = Split(line, '\t');
    auto number = [](const std::string& s, std::int64_t hi, std::int64_t& v) {
      // Nine digits at most, so std::stoll cannot overflow or throw here.
      if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos)
        return false;
      v = std::stoll(s);
      return v <= hi;
    };
    std::int64_t day = 0, stage = 0, score = 0;
    if (f.size() != 3 || !number(f[0], kLastDay, day) || day < 1 || !number(f[1], 26, stage) ||
        stage < 1 || !number(f[2], 99999999, score)) {
      why = "not DAY<TAB>STAGE<TAB>SCORE";
      return false;
    }
    // Strictly rising days also rule out a day given twice. Days accepted before a bad line stay
    // in out.
    if (!out.days.empty() && out.days.back().day >= day) {
      why = "days out of order";
      return false;
    }
    out.days.push_back({static_cast<std::int32_t>(day), static_cast<int>(stage),
                        static_cast<std::int32_t>(score)});
    return true;
  });
}

std::string FormatDailyRecord(const DailyRecord& r) {
  std::string text = "# 見極王 daily: day, stage reached (26 all), score\n";
  for (const DayResult& d : r.days) {
    text += std::to_string(d.day) + "\t" + std::to_string(d.stage) + "\t" +
            std::to_string(d.score) + "\n";
  }
  return text;
}

const DayResult* ResultOf(const DailyRecord& r, std::int32_t day) {
  for (const DayResult& d : r.days) {
    if (d.day == day) return &d;
  }
  return nullptr;
}

bool KeepDayResult(DailyRecord& r, const DayResult& game, std::int32_t today) {
  // DayAt gives 0 before day #1, so the lower bound keeps such a game out even when both numbers
  // agree.
  if (game.day != today || game.day < 1 || ResultOf(r, game.day)) return false;
  auto at = std::lower_bound(r.days.begin(), r.days.end(), game.day,
                             [](const DayResult& d, std::int32_t day) { return d.day < day; });
  r.days.insert(at, game);
  return true;
}

int CurrentStreak(const DailyRecord& r, std::int32_t today) {
  // An unplayed today does not break the run: with days 3, 4 and 5 kept, the answer is 3 on day 6
  // and 0 on day 7.
  std::int32_t day = ResultOf(r, today) ? today : today - 1;
  int run = 0;
  while (day >= 1 && ResultOf(r, day)) ++run, --day;
  return run;
}

int BestStreak(const DailyRecord& r) {
  int best = 0, run = 0;
  for (std::size_t i = 0; i < r.days.size(); ++i) {
    // A gap restarts the run at 1: days 1, 2, 4, 5, 6 give runs 1, 2, 1, 2, 3, so 3 is the best.
    run = i > 0 && r.days[i - 1].day + 1 == r.days[i].day ? run + 1 : 1;
    best = std::max(best, run);
  }
  return best;
}

}  // namespace learn

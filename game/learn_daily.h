// The day's set: 25 look-alike pairs and their grid positions that every player meets on the
// same day of Japan's clock, on every edition. Everything here follows from the day number
// alone (docs/learners.md, "The day's set").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/daily_clock.h"
#include "game/learn_data.h"
#include "game/learn_review.h"

namespace learn {

// The day's 25 pairs, least alike first: the pairs of levels 1 to 8 (general-use kanji)
// ordered by likeness (then by their place in pairs.tsv) are cut into 25 equal bands; stage s
// takes one pair of band s, picked by a SplitMix64 generator seeded with the day number.
// Empty when the list has fewer than 25 such pairs.
std::vector<Pair> DailyStages(const Library& library, std::int32_t day);
// What a day's game is played with, for its replays' identity.
std::string DailyRulesText(const Library& library, std::int32_t day);

// The share text after a day's game: `見極王 #12 25/25 11,840`, then one mark per stage
// reached, five a row, which shows no position and no pair: 🟩 found within 3 s, 🟨 within
// 6 s, 🟧 later, 🟥 the stage that ended the game. An archive play says so after the number.
const char* MarkOf(const StageReview& s);
std::string ShareText(std::int32_t day, int stagesCleared, std::int32_t score,
                      const std::vector<StageReview>& stages, bool archive);
std::string GroupedNumber(std::int64_t n);  // 11840 -> "11,840"

}  // namespace learn

namespace learn {

// The player's days, daily.tsv beside pekoto.dat: `DAY<TAB>STAGE<TAB>SCORE` for the first
// game of each day played on its day (the one a streak and a board see); # notes. Archive
// plays and second plays of a day leave it as it is.
constexpr const char* kDailyFile = "daily.tsv";
constexpr std::size_t kDailyFileLimit = 1u << 20;

struct DayResult {
  std::int32_t day = 0;
  int stage = 0;  // 26 after a clear
  std::int32_t score = 0;
};
struct DailyRecord {
  std::vector<DayResult> days;  // by day, one each
};

// False with the line and why for anything but such lines (the file is then kept aside).
bool ParseDailyRecord(const std::string& text, DailyRecord& out, std::string& error);
std::string FormatDailyRecord(const DailyRecord& r);
// A day's game ended: kept when it was played on its own day and is that day's first; false
// when it was an archive play or a second play, which the record does not see.
bool KeepDayResult(DailyRecord& r, const DayResult& game, std::int32_t today);
const DayResult* ResultOf(const DailyRecord& r, std::int32_t day);
// The run of days ending today (or yesterday, while today is still open), and the longest.
int CurrentStreak(const DailyRecord& r, std::int32_t today);
int BestStreak(const DailyRecord& r);

}  // namespace learn

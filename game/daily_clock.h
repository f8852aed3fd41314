// Japan's day, numbered from day #1, and the generator state a day's game starts from: what
// the game, the page and the ranking service compute alike. Header only, so the service needs
// nothing else of the game's.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace learn {

// Day #1 starts at 2027-01-01 00:00 in Japan (UTC+9), 2026-12-31 15:00 UTC.
constexpr std::int64_t kFirstDayStart = 1798729200;
constexpr std::int64_t kDaySeconds = 86400;
// Far enough for any player; a larger number is no day (a replay's seed is checked by it).
constexpr std::int32_t kLastDay = 1000000;
// The day set's "level" where a practice game's level stands (1-6, 8, 9 are the others).
constexpr int kDailyLevel = 10;

// The day number at a Unix time; 0 before day #1.
std::int32_t DayAt(std::int64_t unixSeconds);
// The Unix time the day begins at; the Monday its week (on Japan's clock) began on, which
// may be before day #1.
std::int64_t DayStart(std::int32_t day);
std::int32_t WeekStartDay(std::int32_t day);
// "2027-01-01": the day's date on Japan's clock.
std::string DateOfDay(std::int32_t day);

// The game's generator starts a day's game from this state; it is one-to-one, so the state a
// replay holds gives its day back (0 when it is no day's).
std::uint32_t DailySeed(std::int32_t day);
std::int32_t DayOfSeed(std::uint32_t seed);

namespace daily_detail {

constexpr std::uint32_t kOffset = 0x6D2B79F5u;
constexpr std::uint32_t kMul1 = 0x7FEB352Du, kMul2 = 0x846CA68Bu;

constexpr std::uint32_t InverseOf(std::uint32_t a) {
  std::uint32_t x = a;  // right to 3 bits for an odd a; each step doubles them
  for (int i = 0; i < 5; ++i) x *= 2u - a * x;
  return x;
}
static_assert(kMul1 * InverseOf(kMul1) == 1u && kMul2 * InverseOf(kMul2) == 1u);

// Days from 1970-01-01 to a civil date, and back (proleptic Gregorian).
inline void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

}  // namespace daily_detail

inline std::int32_t DayAt(std::int64_t unixSeconds) {
  if (unixSeconds < kFirstDayStart) return 0;
  const std::int64_t day = (unixSeconds - kFirstDayStart) / kDaySeconds + 1;
  return day > kLastDay ? kLastDay : static_cast<std::int32_t>(day);
}

inline std::int64_t DayStart(std::int32_t day) {
  return kFirstDayStart + (static_cast<std::int64_t>(day) - 1) * kDaySeconds;
}

inline std::int32_t WeekStartDay(std::int32_t day) {
  return day - (day + 3) % 7;  // day #1 was a Friday
}

inline std::string DateOfDay(std::int32_t day) {
  // Day #1's date in Japan is 2027-01-01: 20819 days after 1970-01-01.
  int y = 0, m = 0, d = 0;
  daily_detail::CivilFromDays(20819 + static_cast<std::int64_t>(day) - 1, y, m, d);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
  return text;
}

inline std::uint32_t DailySeed(std::int32_t day) {
  std::uint32_t x = static_cast<std::uint32_t>(day) + daily_detail::kOffset;
  x ^= x >> 16;
  x *= daily_detail::kMul1;
  x ^= x >> 15;
  x *= daily_detail::kMul2;
  x ^= x >> 16;
  return x;
}

inline std::int32_t DayOfSeed(std::uint32_t seed) {
  std::uint32_t x = seed;
  x ^= x >> 16;
  x *= daily_detail::InverseOf(daily_detail::kMul2);
  x ^= (x >> 15) ^ (x >> 30);
  x *= daily_detail::InverseOf(daily_detail::kMul1);
  x ^= x >> 16;
  x -= daily_detail::kOffset;
  return x >= 1 && x <= static_cast<std::uint32_t>(kLastDay) ? static_cast<std::int32_t>(x) : 0;
}

}  // namespace learn

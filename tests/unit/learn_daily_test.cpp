// The day's set: the day number from an instant, the pairs and positions from the number alone.
#include "game/learn_daily.h"

#include <gtest/gtest.h>

#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/system.h"

namespace {

// Unix time of a wall-clock reading at a UTC offset in hours.
std::int64_t At(int y, int mo, int d, int h, int mi, int s, int offsetHours) {
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  return static_cast<std::int64_t>(timegm(&t)) - offsetHours * 3600;
}

TEST(Daily, TheDayIsJapansWhereverThePlayerIs) {
  const struct {
    const char* what;
    std::int64_t at;
    std::int32_t day;
  } cases[] = {
      {"the last second before day 1", At(2026, 12, 31, 23, 59, 59, 9), 0},
      {"Japan's first midnight", At(2027, 1, 1, 0, 0, 0, 9), 1},
      {"the same instant in UTC", At(2026, 12, 31, 15, 0, 0, 0), 1},
      {"Honolulu, a second before Japan's midnight", At(2027, 1, 1, 4, 59, 59, -10), 1},
      {"Honolulu, at Japan's midnight", At(2027, 1, 1, 5, 0, 0, -10), 2},
      {"Kiritimati, a second before Japan's midnight", At(2027, 1, 2, 4, 59, 59, 14), 1},
      {"Kiritimati, at Japan's midnight", At(2027, 1, 2, 5, 0, 0, 14), 2},
      {"noon in Japan on day 3", At(2027, 1, 3, 12, 0, 0, 9), 3},
      {"a leap day a year on", At(2028, 2, 29, 23, 59, 59, 9), 425},
      {"long before", 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(learn::DayAt(c.at), c.day) << c.what;
  const struct {
    std::int32_t day;
    const char* date;
  } dates[] = {{1, "2027-01-01"},   {31, "2027-01-31"},  {59, "2027-02-28"}, {60, "2027-03-01"},
               {365, "2027-12-31"}, {366, "2028-01-01"}, {425, "2028-02-29"}};
  for (const auto& d : dates) EXPECT_EQ(learn::DateOfDay(d.day), d.date) << d.day;
}

// A replay holds only the generator's state: each day's must give the day back, and a state
// that is no day's must not pass for one.
TEST(Daily, TheSeedGivesItsDayBack) {
  std::set<std::uint32_t> seen;
  for (std::int32_t day = 1; day <= 200000; ++day) {
    const std::uint32_t seed = learn::DailySeed(day);
    ASSERT_EQ(learn::DayOfSeed(seed), day);
    seen.insert(seed);
  }
  EXPECT_EQ(seen.size(), 200000u);
  EXPECT_EQ(learn::DayOfSeed(learn::DailySeed(0)), 0);
  EXPECT_EQ(learn::DayOfSeed(learn::DailySeed(learn::kLastDay + 1)), 0);
  // The first cells of consecutive days do not march along the grid.
  std::set<std::int32_t> cells;
  for (std::int32_t day = 1; day <= 8; ++day) {
    platform::RandSeed(learn::DailySeed(day));
    cells.insert(platform::Rand() % 176);
  }
  EXPECT_GE(cells.size(), 6u);
}

TEST(Daily, StagesRiseThroughBandsOfLikeness) {
  learn::Library library;
  for (int i = 0; i < 60; ++i) {
    // Levels 9 are left out; the file lists most alike first.
    library.pairs.push_back({i % 7 == 0 ? 9 : 1 + i % 6, "o" + std::to_string(i),
                             "c" + std::to_string(i), 990 - i * 5});
  }
  std::vector<const learn::Pair*> eligible;
  for (const auto& p : library.pairs) {
    if (p.level != 9) eligible.push_back(&p);
  }
  const std::size_t n = eligible.size();  // least alike last
  for (std::int32_t day : {1, 2, 77, 1000000}) {
    const auto set = learn::DailyStages(library, day);
    ASSERT_EQ(set.size(), 25u);
    EXPECT_EQ(learn::DailyStages(library, day)[7].odd, set[7].odd) << "not from the day alone";
    for (std::size_t s = 0; s < 25; ++s) {
      EXPECT_NE(set[s].level, 9);
      const std::size_t lo = s * n / 25, hi = (s + 1) * n / 25;
      // Band s, counted from the least alike.
      EXPECT_GE(set[s].likeness, eligible[n - 1 - lo]->likeness) << day << " " << s;
      EXPECT_LE(set[s].likeness, eligible[n - hi]->likeness) << day << " " << s;
    }
  }
  EXPECT_NE(learn::DailyRulesText(library, 1), learn::DailyRulesText(library, 2));
  library.pairs.resize(20);
  EXPECT_TRUE(learn::DailyStages(library, 1).empty());
}

// The first days' sets from the build's pairs.tsv: a change to the rule or the list shows here.
TEST(Daily, TheFirstDaysSetsArePinned) {
  learn::Library library;
  std::string error;
  ASSERT_TRUE(learn::LoadLibrary(*platform::CreatePosixFiles(), MIKIWAME_DATA_DIR, library, error))
      << error;
  const struct {
    std::int32_t day;
    const char* set;
  } days[] = {
      {1,
       "許評 卵開 曲前 縄終 春着 室察 憶協 雑親 号月 懇悲 西面 養義 牧救 銅調 己日 鏡舗 僅値 丙因 "
       "筆軍 需震 溝潜 説税 瞳睡 緯線 賃賞 "},
      {2,
       "漢漁 租引 券春 登発 匹区 瞬晴 鏡説 貝負 栃横 械様 語話 訟紛 慶屋 征径 訓調 咽哺 拾始 緻撤 "
       "恵意 拭抗 買員 遮違 菜葉 忠志 雄維 "},
      {3,
       "順駅 宛売 億他 架東 破値 淫洋 養整 郷郵 盗盛 緯輝 覧覚 裾福 返遺 肩房 頒顧 縦績 臣用 枚攻 "
       "千子 率車 簡間 披抜 酎耐 営常 宰幸 "},
  };
  for (const auto& d : days) {
    std::string text;
    for (const auto& p : learn::DailyStages(library, d.day)) text += p.odd + p.common + " ";
    EXPECT_EQ(text, d.set) << d.day;
  }
}

TEST(Daily, ShareTextShowsSpeedOnly) {
  std::vector<learn::StageReview> stages(25);
  for (auto& s : stages) s.ms = 2000;
  stages[5].ms = 3001;
  stages[6].ms = 6000;
  stages[7].ms = 6001;
  EXPECT_EQ(learn::ShareText(12, 25, 11840, stages, false),
            "見極王 #12 25/25 11,840\n"
            "🟩🟩🟩🟩🟩\n🟨🟨🟧🟩🟩\n🟩🟩🟩🟩🟩\n🟩🟩🟩🟩🟩"
            "\n🟩🟩🟩🟩🟩");
  stages.resize(3);
  stages[2].result = learn::StageResult::kMissed;
  EXPECT_EQ(learn::ShareText(3, 2, 950, stages, true),
            "見極王 #3 (過去問) 2/25 950\n🟩🟩🟥");
  EXPECT_EQ(learn::GroupedNumber(1234567), "1,234,567");
  EXPECT_EQ(learn::GroupedNumber(0), "0");
}

}  // namespace

namespace {

TEST(Daily, StreaksCountDaysPlayedOnTheirDayOnly) {
  learn::DailyRecord r;
  EXPECT_TRUE(learn::KeepDayResult(r, {1, 26, 11840}, 1));
  EXPECT_TRUE(learn::KeepDayResult(r, {2, 4, 300}, 2));
  // A second play of day 2 does not replace its first.
  EXPECT_FALSE(learn::KeepDayResult(r, {2, 26, 12000}, 2));
  EXPECT_EQ(learn::ResultOf(r, 2)->score, 300);
  EXPECT_EQ(learn::CurrentStreak(r, 2), 2);
  EXPECT_EQ(learn::CurrentStreak(r, 3), 2) << "today is still open";
  // Day 3 missed; day 3 played from the archive on day 4 counts for nothing.
  EXPECT_FALSE(learn::KeepDayResult(r, {3, 26, 9000}, 4));
  EXPECT_EQ(learn::CurrentStreak(r, 4), 0);
  EXPECT_TRUE(learn::KeepDayResult(r, {4, 10, 2000}, 4));
  EXPECT_TRUE(learn::KeepDayResult(r, {5, 10, 2000}, 5));
  EXPECT_EQ(learn::CurrentStreak(r, 5), 2);
  EXPECT_EQ(learn::BestStreak(r), 2);
  EXPECT_TRUE(learn::KeepDayResult(r, {6, 1, 0}, 6));
  EXPECT_EQ(learn::BestStreak(r), 3);

  // The file gives the same record back, and anything else is refused with its line.
  learn::DailyRecord back;
  std::string error;
  ASSERT_TRUE(learn::ParseDailyRecord(learn::FormatDailyRecord(r), back, error)) << error;
  EXPECT_EQ(learn::FormatDailyRecord(back), learn::FormatDailyRecord(r));
  for (const char* bad : {"1\t26\n", "1\t27\t0\n", "0\t1\t0\n", "2\t1\t0\n1\t1\t0\n", "1\t1\t-5\n",
                          "1\t1\t0\t\n", "x\t1\t0\n"}) {
    EXPECT_FALSE(learn::ParseDailyRecord(bad, back, error)) << bad;
    EXPECT_NE(error.find("line"), std::string::npos) << error;
  }
}

}  // namespace

#include "app/Unit1.h"
#include "replay/format.h"
#include "replay/game.h"
#include "replay/testing/headless_player.h"

namespace {

using replay::testing::Answer;
using replay::testing::Plan;

// Noon in Japan on day 3.
constexpr std::int64_t kDay3 = 1798729200 + 2 * 86400 + 3 * 3600;

// The day's game, played on the headless platform by keys from the title, then checked.
struct Played {
  replay::testing::Run run;
  replay::VerifyResult verified;
  std::string share;
};

Played PlayDay(int daysBack, const std::vector<Answer>& answers, const std::string& dailyFile) {
  Plan p;
  p.daily = true;
  p.daysBack = daysBack;
  p.calendar = kDay3;
  p.answers = answers;
  p.endKeys = {platform::Key::C};
  if (!dailyFile.empty()) p.files.push_back({"daily.tsv", dailyFile});
  Played out;
  p.atEnd = [&out](TForm1& f) { out.share = f.daily.share; };
  out.run = replay::testing::PlayPlan(p, true);
  if (out.run.replay) {
    out.verified = replay::Verify(replay::Encode(*out.run.replay),
                                  {std::string(MIKIWAME_DATA_DIR) + "mikiwame"});
  }
  return out;
}

TEST(Daily, TheDaysGameIsRecordedVerifiedAndKept) {
  learn::Library library;
  std::string error;
  ASSERT_TRUE(learn::LoadLibrary(*platform::CreatePosixFiles(), MIKIWAME_DATA_DIR, library, error))
      << error;
  // Quick answers for 3 stages, one slow, then a wrong cell.
  std::vector<Answer> answers = {Answer{Answer::Right, 900}, Answer{Answer::Right, 4200},
                                 Answer{Answer::Right, 700}, Answer{Answer::Wrong, 500}};
  const Played today = PlayDay(0, answers, "");
  ASSERT_TRUE(today.run.replay);
  EXPECT_TRUE(today.run.replay->start.practice);
  EXPECT_EQ(today.run.replay->start.difficulty, learn::kDailyLevel);
  EXPECT_EQ(today.run.replay->start.seed, learn::DailySeed(3));
  ASSERT_TRUE(today.verified.ok) << today.verified.reason;
  EXPECT_EQ(today.verified.outcome.stage, 4);
  EXPECT_EQ(today.verified.outcome.score, today.run.score);
  // The day's pairs, in order.
  const auto set = learn::DailyStages(library, 3);
  ASSERT_GE(today.verified.stagePairs.size(), 4u);
  for (std::size_t s = 0; s < 4; ++s) {
    EXPECT_EQ(today.verified.stagePairs[s].first, set[s].odd) << s;
    EXPECT_EQ(today.verified.stagePairs[s].second, set[s].common) << s;
  }
  EXPECT_EQ(today.share,
            "見極王 #3 3/25 " + learn::GroupedNumber(today.run.score) + "\n🟩🟨🟩🟥");
  EXPECT_EQ(today.run.clipboard, today.share) << "C at the end copies it";
  EXPECT_EQ(today.run.dailyFile.substr(today.run.dailyFile.find('\n') + 1),
            "3\t4\t" + std::to_string(today.run.score) + "\n");

  // The same day again leaves its first result; the day before, from the archive, says so and
  // is kept nowhere.
  const Played again = PlayDay(0, {Answer{Answer::Wrong, 500}}, today.run.dailyFile);
  ASSERT_TRUE(again.verified.ok) << again.verified.reason;
  EXPECT_EQ(again.run.dailyFile, today.run.dailyFile);
  const Played archive = PlayDay(1, {Answer{Answer::Wrong, 500}}, today.run.dailyFile);
  ASSERT_TRUE(archive.verified.ok) << archive.verified.reason;
  EXPECT_EQ(archive.run.replay->start.seed, learn::DailySeed(2));
  EXPECT_EQ(archive.share, "見極王 #2 (過去問) 0/25 0\n🟥");
  EXPECT_EQ(archive.run.dailyFile, today.run.dailyFile);

  // A replay that claims a seed of no day is refused before it is played.
  replay::Replay forged = *today.run.replay;
  forged.start.seed = learn::DailySeed(learn::kLastDay + 5);
  replay::Replay back;
  std::string reason;
  EXPECT_FALSE(replay::Decode(replay::Encode(forged), back, reason));
  // One of another day is no longer this day's game: its pairs differ.
  forged.start.seed = learn::DailySeed(4);
  const auto v =
      replay::Verify(replay::Encode(forged), {std::string(MIKIWAME_DATA_DIR) + "mikiwame"});
  EXPECT_FALSE(v.ok);
}

// A learner's file found damaged is put aside as NAME.damaged, as it was, at the first save,
// and written anew in place; practice's keeps the scores read before the refused line.
TEST(LearnerFiles, ADamagedOneIsKeptAsideAtTheFirstSaveAndWrittenAnew) {
  using replay::testing::Answer;
  const struct {
    const char* name;
    bool daily;
    std::string damaged, kept;  // kept: a line the new file holds
  } cases[] = {
      {"practice.conf", false, "best.1=500\nbest.2=lots\n", "\nbest.1=500\n"},
      {"drill.tsv", false, "games\t4\ncard\t\n", "\ngames\t1\n"},
      {"daily.tsv", true, "3\t4\n", "\n3\t2\t"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    replay::testing::Plan p;
    p.daily = c.daily;
    p.calendar = kDay3;
    p.practiceLevel = c.daily ? 0 : 5;
    p.answers = {Answer{Answer::Right, 900}, Answer{Answer::Wrong, 500}};
    p.files = {{c.name, c.damaged}};
    std::string aside, now;
    p.atEnd = [&](TForm1&) {
      bool whole = false;
      platform::Files().Read(std::string(c.name) + ".damaged", 4096, aside, whole);
      platform::Files().Read(c.name, 4096, now, whole);
    };
    replay::testing::PlayPlan(p, false);
    EXPECT_EQ(aside, c.damaged);
    EXPECT_EQ(now.rfind("# 見極王 ", 0), 0u) << now;
    EXPECT_NE(now.find(c.kept), std::string::npos) << now;
  }
}

}  // namespace

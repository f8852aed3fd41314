// The text the page's world ranking and the program exchange.
#include "app/page_world.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/daily_clock.h"

namespace {

TEST(PageWorld, AnIssuedGameIsAnIdAndA32BitSeedOrNothing) {
  struct Case {
    std::string text;
    bool ok;
    const char* id;
    std::uint32_t seed;
  };
  const Case cases[] = {
      {"0123456789abcdef0123456789abcdef 42", true, "0123456789abcdef0123456789abcdef", 42},
      {"g 4294967295", true, "g", 4294967295u},
      {"g 4294967296", false, "", 0},   // past 32 bits
      {"g 99999999999", false, "", 0},  // eleven digits
      {" 5", false, "", 0},             // no id
      {"g ", false, "", 0},             // no seed
      {"g -1", false, "", 0},           // not a decimal count
      {"g 1 2", false, "", 0},          // something after the seed
      {"nospace", false, "", 0},        //
      {std::string(65, 'a') + " 1", false, "", 0},
  };
  for (const Case& c : cases) {
    const auto game = ParseIssuedGame(c.text);
    ASSERT_EQ(game.has_value(), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(game->id, c.id);
    EXPECT_EQ(game->seed, c.seed);
  }
}

TEST(PageWorld, AResultReadsBackAsJsonWhateverTheName) {
  for (const std::string& name :
       {std::string("鬼 \"quoted\" \\ back"), std::string("tab\tnew\nline"), std::string()}) {
    const std::string text = ResultFields({"abc", 3, 12345, 26, 2, name});
    const auto j = nlohmann::json::parse(text);
    EXPECT_EQ(j.at("id"), "abc");
    EXPECT_EQ(j.at("difficulty"), 3);
    EXPECT_EQ(j.at("score"), 12345);
    EXPECT_EQ(j.at("stage"), 26);
    EXPECT_EQ(j.at("rank"), 2);
    EXPECT_EQ(j.at("name"), name) << text;
    EXPECT_FALSE(j.contains("daily"));
  }
  const auto daily = nlohmann::json::parse(ResultFields({"abc", 10, 500, 3, 0, "", 12}));
  EXPECT_EQ(daily.at("daily"), 12);
}

// Only today's game goes to the world ranking: never an archive play, nor a game on a seed no
// day gives (a clock past day #1's or a forged replay).
TEST(PageWorld, ADaysGameIsSentOnlyOnItsOwnDay) {
  struct Case {
    std::uint32_t seed;
    std::int32_t today;
    std::int32_t sent;
  };
  const Case cases[] = {
      {learn::DailySeed(2), 2, 2},
      {learn::DailySeed(1), 2, 0},  // the archive
      {learn::DailySeed(3), 2, 0},
      {learn::DailySeed(0), 0, 0},  // no day before #1
      {learn::DailySeed(learn::kLastDay + 1), learn::kLastDay + 1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(DayToSend(c.seed, c.today), c.sent) << c.seed;
}

}  // namespace

// The game's side of the page's world ranking: what the text of a game the page was issued and
// of a result handed back mean. The page does the talking to the service; the program only
// plays on a seed it is given and hands back what it recorded (platform/page.h carries both).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct IssuedGame {
  std::string id;  // the service's handle on the game
  std::uint32_t seed = 0;
};

// "id seed": the id (at most 64 characters), a space, the seed in decimal; none for anything
// else, which is not a game to play on.
std::optional<IssuedGame> ParseIssuedGame(const std::string& text);

struct FinishedGame {
  std::string id;
  int difficulty = 0;
  int score = 0;
  int stage = 0;  // 26 after a clear
  int rank = 0;   // the place it took in this browser's ranking, 0 for none
  std::string nameUtf8;
  std::int32_t daily = 0;  // the day's number for a day's game, else 0
};
// The result's fields as a JSON object's text, for the page to offer with its replay.
std::string ResultFields(const FinishedGame& game);

// The day a day's game may be sent for: its own, when that is `today` (the day the player's
// clock gave as the set opened); 0 for an archive play or a seed that is no day's, which the
// world ranking never sees.
std::int32_t DayToSend(std::uint32_t playedSeed, std::int32_t today);

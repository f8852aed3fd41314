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
};
// The result's fields as a JSON object's text, for the page to offer with its replay.
std::string ResultFields(const FinishedGame& game);

/*
 * Turns the text of an issued game into an id and seed, writes a finished game as JSON, and
 * decides which day a result may count for. The functions keep no state and signal refusal by an
 * empty optional or a 0.
 */
#include "app/page_world.h"

#include <cstdlib>

#include "game/daily_clock.h"
#include "platform/text.h"

std::optional<IssuedGame> ParseIssuedGame(const std::string& text) {
  const auto space = text.find(' ');
  if (space == std::string::npos || space == 0 || space > 64) return std::nullopt;
  const std::string digits = text.substr(space + 1);
  if (digits.empty() || digits.size() > 10 ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  // Ten digits at most fit easily in 64 bits, so the conversion cannot overflow, and the next test
  // refuses anything above 4294967295 instead of letting the cast wrap it.
  const unsigned long long seed = std::strtoull(digits.c_str(), nullptr, 10);
  if (seed > 0xFFFFFFFFull) return std::nullopt;
  return IssuedGame{text.substr(0, space), static_cast<std::uint32_t>(seed)};
}

std::string ResultFields(const FinishedGame& game) {
  return "{\"id\":" + platform::JsonString(game.id) +
         ",\"difficulty\":" + std::to_string(game.difficulty) +
         ",\"score\":" + std::to_string(game.score) + ",\"stage\":" + std::to_string(game.stage) +
         ",\"rank\":" + std::to_string(game.rank) +
         ",\"name\":" + platform::JsonString(game.nameUtf8) +
         (game.daily > 0 ? ",\"daily\":" + std::to_string(game.daily) : std::string()) + "}";
}

std::int32_t DayToSend(std::uint32_t playedSeed, std::int32_t today) {
  const std::int32_t day = learn::DayOfSeed(playedSeed);
  return day >= 1 && day == today ? day : 0;
}

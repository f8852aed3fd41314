#include "app/page_world.h"

#include <cstdio>
#include <cstdlib>

std::optional<IssuedGame> ParseIssuedGame(const std::string& text) {
  const auto space = text.find(' ');
  if (space == std::string::npos || space == 0 || space > 64) return std::nullopt;
  const std::string digits = text.substr(space + 1);
  if (digits.empty() || digits.size() > 10 ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const unsigned long long seed = std::strtoull(digits.c_str(), nullptr, 10);
  if (seed > 0xFFFFFFFFull) return std::nullopt;
  return IssuedGame{text.substr(0, space), static_cast<std::uint32_t>(seed)};
}

namespace {

// A JSON string: quotes, backslashes and control characters escaped, UTF-8 as it is.
std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

std::string ResultFields(const FinishedGame& game) {
  return "{\"id\":" + Quoted(game.id) + ",\"difficulty\":" + std::to_string(game.difficulty) +
         ",\"score\":" + std::to_string(game.score) + ",\"stage\":" + std::to_string(game.stage) +
         ",\"rank\":" + std::to_string(game.rank) + ",\"name\":" + Quoted(game.nameUtf8) + "}";
}

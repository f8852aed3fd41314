// Checks and conversions for text that comes from outside.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mikiwame::server {

// Standard base64 with padding; nullopt for anything else (stray characters, bad padding) or
// when the decoded bytes would pass max_bytes (checked before decoding).
std::optional<std::string> DecodeBase64(std::string_view text, std::size_t max_bytes);
std::string EncodeBase64(std::string_view bytes);

// A player name as the game allows it: at most 16 bytes of code page 932, no control
// characters. Takes UTF-8 and gives the name as UTF-8 read back from code page 932, so equal
// names are stored alike. An empty name becomes "dummy", as in the game.
struct NameCheck {
  std::optional<std::string> name;
  std::string reason;
};
NameCheck CheckName(std::string_view utf8);

// UTC time of milliseconds since 1970 as 2026-12-16T13:26:48.123Z.
std::string IsoTime(std::int64_t ms);

}  // namespace mikiwame::server

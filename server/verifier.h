// What the ranking service needs from the replay checker, and nothing more: the checker plays
// the replay itself and reports the outcome it computed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mikiwame::server {

struct VerifiedGame {
  int difficulty = 0;
  std::uint32_t seed = 0;
  std::int32_t score = 0;
  int stage = 0;         // the stage the game ended on, 1 to 25
  bool cleared = false;  // all 25 stages cleared
  std::int32_t time_left = 0;
  std::string name;                      // code page 932 bytes typed in the game
  std::uint32_t play_ms = 0;             // from the press on a difficulty to the end of the game
  std::vector<std::uint32_t> answer_ms;  // each answered stage: grid shown to answering click
};

struct Verification {
  bool ok = false;
  std::string reason;  // why not, when !ok
  VerifiedGame game;
  // The replay as it may be served to anyone (nothing of the player's clipboard beyond what
  // the game took); empty: the replay as sent.
  std::string shown;
};

using Verifier = std::function<Verification(std::string_view replay)>;

// The checker linked into the installed program.
Verification VerifyReplay(std::string_view replay);

}  // namespace mikiwame::server

// What the ranking service needs from the replay checker, and nothing more: the checker plays
// the replay itself and reports the outcome it computed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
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
  // How much the play looks scripted, 0 (a person) and up; past the service's threshold the
  // result waits for an administrator. `review_notes` says what was seen.
  int review = 0;
  std::string review_notes;
  // The replay as it may be served to anyone (nothing of the player's clipboard beyond what
  // the game took); empty: the replay as sent.
  std::string shown;
};

struct Verification {
  bool ok = false;
  bool fault = false;  // the checker itself failed (crashed, ran out of time or memory)
  std::string reason;  // why not, when !ok
  VerifiedGame game;
};

using Verifier = std::function<Verification(std::string_view replay)>;

// What a replay says it is a game of, read from its head without playing or even reading
// the rest of it: the service's own process never parses more of outside input than that.
struct Claim {
  int difficulty = 0;
  std::uint32_t seed = 0;
};
using Peeker = std::function<bool(std::string_view replay, Claim& claim)>;

struct Checker {
  template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Checker>>>
  Checker(F verify_fn, Peeker peek_fn = {})  // NOLINT: a bare verifier is a checker
      : verify(std::move(verify_fn)), peek(std::move(peek_fn)) {}
  Verifier verify;
  Peeker peek;  // may be empty: then only verify tells
};

// The checker linked into the installed program.
Verification VerifyReplay(std::string_view replay);
bool PeekReplay(std::string_view replay, Claim& claim);
Checker RealChecker();

}  // namespace mikiwame::server

/*
 * Judges a submitted replay by playing it through the replay library, then turns the computed
 * outcome into the fields the ranking stores. A quick peek reads the claimed difficulty and seed
 * from the head alone, and both functions are bundled into one Checker.
 */
#include "server/verifier.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "game/daily_clock.h"
#include "replay/game.h"
#include "replay/review.h"

namespace mikiwame::server {

namespace {

// The game finds its pictures from the program's own path.
std::string ProgramPath() {
  std::error_code ec;
  // With ec passed, a failed read gives an empty path instead of throwing.
  return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

}  // namespace

Verification VerifyReplay(std::string_view replay) {
  Verification v;
  static const std::string program = ProgramPath();
  const replay::VerifyResult r =
      replay::Verify(std::string(replay), replay::VerifyOptions{program});
  if (!r.ok) {
    // A refusal leaves fault false, so VerifyPool keeps the worker that reported it.
    v.reason = r.reason;
    return v;
  }
  // The day's set is ranked on a board of its own; other practice is not.
  if (r.practice && r.difficulty != learn::kDailyLevel) {
    v.reason = "a practice game is not ranked";
    return v;
  }
  const replay::Outcome& o = r.outcome;
  VerifiedGame& g = v.game;
  g.difficulty = r.difficulty;
  g.seed = r.seed;
  g.score = o.score;
  g.cleared = o.ending == replay::Ending::Clear;
  g.stage = g.cleared ? 25 : o.stage;
  g.time_left = o.timeLeft;
  g.name = o.name;
  g.play_ms = static_cast<std::uint32_t>(r.playedMs);
  g.answer_ms = r.answerMs;
  replay::Replay decoded;
  std::string why;
  // Decoded separately for the review; if this fails the result still stands, with review 0 and
  // shown empty, meaning the replay as sent.
  if (replay::Decode(std::string(replay), decoded, why)) {
    const replay::ReviewResult review = replay::Review(decoded, r.answerMs);
    g.review = review.score;
    g.review_notes = review.notes;
    g.shown = replay::Shareable(decoded);
  }
  v.ok = true;
  return v;
}

bool PeekReplay(std::string_view replay, Claim& claim) {
  replay::Start start;
  // On failure claim is left untouched.
  if (!replay::PeekStart(replay, start)) return false;
  claim.difficulty = start.difficulty;
  claim.seed = start.seed;
  return true;
}

Checker RealChecker() {
  return Checker(VerifyReplay, PeekReplay);
}

}  // namespace mikiwame::server

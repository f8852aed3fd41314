// Replays of the main form's games: recording them, and checking one by playing it again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/text.h"
#include "replay/backends.h"
#include "replay/format.h"

namespace replay {

class Shelf;

// The main form's state as the decorators need it.
GameHooks FormHooks();

// Hash of the stage sets and play rules this build plays.
std::uint64_t GameIdentity();
// The same for a practice game of a level: with the level's pairs, as the main form reads them.
std::uint64_t PracticeIdentity(int level, std::int32_t day);

// Puts a recorder over a platform: install the result with platform::SetBackend. Every game
// that reaches its end is then kept (TakeFinished, onFinished).
std::unique_ptr<RecordingBackend> RecordGames(std::unique_ptr<platform::Backend> inner);

// Sets the main form up as it stood at the press that started r (before the press itself).
void ApplyStart(const Replay& r);

struct VerifyResult {
  bool ok = false;
  std::string reason;           // why not, one line
  Outcome outcome;              // as played (as recorded when the replay could not be played)
  std::uint8_t difficulty = 0;  // a practice game's level
  bool practice = false;
  std::uint64_t playedMs = 0;  // ticks from the press to the end
  std::uint32_t seed = 0;      // the random generator's state at the press
  // Each stage answered right, in order: the time from its grid appearing to the click that
  // answered it.
  std::vector<std::uint32_t> answerMs;
  // How long the last stage's grid stood when the game ended on it (a miss, the clock, the
  // title); 0 after a clear.
  std::uint32_t lastMs = 0;
  // The game's 25 pairs as armed, UTF-8: (odd, common).
  std::vector<std::pair<std::string, std::string>> stagePairs;
};

struct VerifyOptions {
  // The program the game is told it runs as; verifying reads no file beside it.
  std::string programPath;
};

// Plays the replay headless, without drawing or reading a picture, and compares the outcome
// with the recorded one. The game runs in a context of the call's own (platform/context.h):
// any number of threads may verify at once, beside a game running in the same process.
VerifyResult Verify(const std::string& bytes, const VerifyOptions& options);
// The same on a player of the caller's (the compatibility tests give one that asks what a later
// game would ask besides).
using MakePlayer = std::function<std::unique_ptr<PlayingBackend>(
    std::unique_ptr<platform::Backend> inner, const Replay& r, GameHooks hooks)>;
VerifyResult Verify(const std::string& bytes, const VerifyOptions& options,
                    const MakePlayer& makePlayer);

// Plays the replay in the window of `inner` as it was played, at its own pace, until its end
// or the watcher's first key, click or tap; the settings-and-ranking file is left as it was.
// Empty when it played (or was stopped by the watcher), else why not.
std::string Watch(const Replay& r, std::unique_ptr<platform::Backend> inner);

// Watch, in the running game's own window, from within its message loop (a key's handler):
// then the running game goes on as it stood (its form, scene, picture, tune, random numbers
// and platform), the settings-and-ranking file untouched and nothing recorded. A close during
// the watching closes the running game once the watching has ended.
std::string WatchHere(const Replay& r);

// Watches the kept replay of a place (difficulty and place 1 to 3, the score the ranking shows
// there) with WatchHere. Empty when it played, else what to tell the player; why a kept file
// could not be used goes to standard error.
std::function<std::string(int difficulty, int place, std::int32_t score)> ShelfWatcher(
    Shelf& shelf);

// The replay as anyone may be given it: each paste cut to what the name field can act on of it
// (older recorders kept the whole clipboard). It plays and verifies as r does.
std::string Shareable(const Replay& r);

// The result as one line of JSON.
std::string ToJson(const VerifyResult& r);
// A JSON string of UTF-8 text.
using platform::JsonString;

}  // namespace replay

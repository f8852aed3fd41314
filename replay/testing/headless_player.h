// A player for the scripted fake platform: starts a game from the title by mouse, keys or
// pad, answers each stage as told, types a name, and closes the program once the ranking
// shows; the whole run goes through the application's own message loop, as a real game does.
// For the replay tests and the verification benchmark.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "replay/format.h"

namespace platform {
class TBitmap;
}

namespace replay::testing {

// A shown picture's hash (FNV-1a over its pixels), as frames are compared.
std::uint64_t FrameHash(const platform::TBitmap& b);

enum class Device { Mouse, Keys, Pad };

struct Answer {
  enum What { Right, Wrong, Wait } what = Right;
  std::uint32_t afterMs = 400;  // from the stage's first frame
  Device by = Device::Mouse;
};

// Stage answers: n right ones by a device after a given time, then one more of another kind.
std::vector<Answer> Answers(int right, Device by, std::uint32_t afterMs, Answer last);

struct Plan {
  int difficulty = 1;
  Device press = Device::Mouse;  // how the difficulty is chosen
  // The click on the difficulty comes just as a frame's wait ends, so the message loop
  // handles it instead of the frame's wait (by mouse only).
  bool pressOnFrameEdge = false;
  // Answers by stage; stages past the list are answered like its last entry.
  std::vector<Answer> answers = {Answer()};
  std::string name = "Player";      // UTF-8, typed when the game ranks
  std::string pasted;               // put on the clipboard and pasted into the name field first
  std::uint32_t nameAfterMs = 300;  // from the name field's showing to the name's typing
  // The first stage is paused (P, or the pad's Start) this long before it is answered; a key
  // or a button resumes it.
  std::uint32_t pauseMs = 0;
  bool musicOn = false;
  // Tunes (file names in the game's folder) that cannot be opened: the game shows an error box.
  std::vector<std::string> failingTunes;
  std::int64_t calendar = 1700000000;  // the clock the random numbers are seeded from
  // A game's seed given from outside (as a ranking service issues it): the generator holds it
  // until the difficulty is pressed.
  std::optional<std::uint32_t> seed;
  bool drawing = true;
};

struct Run {
  std::vector<std::uint64_t> frames;  // hash of each picture shown during the game
  std::vector<std::uint32_t> ticks;   // each tick reading during the game
  std::int32_t score = 0, stage = 0, timeLeft = 0;
  std::string dataFile;          // the settings-and-ranking file as written at the close
  std::size_t errorBoxes = 0;    // error boxes shown
  std::optional<Replay> replay;  // the game's recording (when recording)
  bool played = false;           // the playback reached the game's end
  std::string reason;            // why the playback failed
};

// Plays the plan on the fake platform; with record set, under the recorder.
Run PlayPlan(const Plan& plan, bool record);
// Sets up the same start and plays the game from the replay instead of the plan's answers.
Run PlayBack(const Plan& plan, const Replay& replay);

}  // namespace replay::testing

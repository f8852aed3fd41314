// A player for the scripted fake platform: starts a game from the title by mouse, keys or
// pad, answers each stage as told, types a name, and closes the program once the ranking
// shows; the whole run goes through the application's own message loop, as a real game does.
// For the replay tests and the verification benchmark.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "replay/format.h"

namespace platform {
class TBitmap;
}

class TForm1;

namespace replay {
class RecordingBackend;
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
  // A practice game of this level instead (L on the title, the level by Right, C for the
  // clock held, Return), by keys: 1-6, 8, 9, or 10 for 苦手; 0 for a game of the difficulty.
  int practiceLevel = 0;
  bool clockOff = false;
  // The day's set instead (D on the title), this many days back from today by Up (0: today).
  bool daily = false;
  int daysBack = 0;
  // At the ranking (or practice's end), R for the review; the run ends once it shows.
  bool review = false;
  std::vector<platform::Key> reviewKeys;  // pressed there, in order
  std::vector<platform::Key> endKeys;     // pressed at practice's end, in order
  // Files beside pekoto.dat before the start (name, contents).
  std::vector<std::pair<std::string, std::string>> files;
  // Sees the main form once the run has ended, before it goes.
  std::function<void(TForm1&)> atEnd;
  // Sees the recorder before the game (when recording), to hook it as the program does.
  std::function<void(RecordingBackend&)> recording;
};

struct Run {
  std::vector<std::uint64_t> frames;  // hash of each picture shown during the game
  std::vector<std::uint32_t> ticks;   // each tick reading during the game
  std::int32_t score = 0, stage = 0, timeLeft = 0;
  std::string dataFile;          // the settings-and-ranking file as written at the close
  std::string practiceFile;      // practice's best scores as written, empty when never
  std::string dailyFile;         // daily.tsv as written, empty when never
  std::string clipboard;         // as the run left it
  std::string drillFile;         // the drill list as written
  std::string reviewCards;       // review-cards.tsv as the review wrote it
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

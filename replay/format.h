// A replay file: what a game started from, the stream of everything it read from the platform
// that can differ between runs, the text measures it used, and how it ended. Layout in
// docs/replay-format.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game_facts.h"
#include "platform/files.h"

namespace replay {

constexpr char kMagic[4] = {'M', 'K', 'R', 'P'};
// The version this build writes, and the oldest it still reads: a later version's reader keeps
// reading every earlier one (docs/replay-format.md, "Compatibility").
constexpr std::uint16_t kVersion = 3;
constexpr std::uint16_t kOldestVersion = 1;
// A whole file is never larger; a longer one is refused before it is read.
constexpr std::size_t kMaxFileBytes = facts::kReplayMaxBytes;
constexpr std::size_t kHeaderBytes = 16;
// Bounds of the parts, checked before anything is allocated for them.
constexpr std::size_t kMaxNameBytes = 64;
constexpr std::size_t kMaxFormValues = 64;
constexpr std::size_t kMaxMetrics = 4096;
constexpr std::size_t kMaxMetricText = 1024;

enum class Ending : std::uint8_t {
  Miss = 1,     // a wrong cell
  TimeOut = 2,  // the clock ran out
  Clear = 3,    // the 25th stage cleared
  Title = 4,    // back to the title without a ranking (an error stopped the game)
};

struct Outcome {
  Ending ending = Ending::Miss;
  std::int32_t score = 0;
  std::int32_t stage = 0;     // 26 after a clear
  std::int32_t timeLeft = 0;  // seconds on the clock at the end
  std::uint8_t rank = 0;      // 1 to 3 when the game entered the ranking, else 0
  std::string name;           // the name entered, code page 932 bytes; empty when not ranked
  bool operator==(const Outcome& o) const {
    return ending == o.ending && score == o.score && stage == o.stage && timeLeft == o.timeLeft &&
           rank == o.rank && name == o.name;
  }
};

// What the game read of the form when the difficulty was pressed.
struct Start {
  std::uint8_t difficulty = 1;  // 1 to 3; a practice game's level (1-6, 8, 9)
  bool practice = false;        // a practice game: its pairs come from the learners' data
  bool clockOff = false;        // practice with the clock held
  std::uint32_t seed = 0;       // the random generator's state
  std::uint32_t firstTick = 0;  // the tick counter's first reading in the game
  bool musicOn = false;
  bool fullScreen = false;
  std::int32_t rankScore[3] = {};  // the ranking of the difficulty the game may enter
  std::vector<std::int32_t> form;  // the rest of the form's state that play depends on
};

// One text measure the game asked for: a width of a text, or a line height.
struct Metric {
  bool fixedPitch = false;
  bool lineHeight = false;
  std::int32_t pixels = 0;
  std::string text;  // UTF-8; empty for a line height
  std::int32_t value = 0;
};

struct Replay {
  // The format version the game was recorded in: which calls its stream holds a record of.
  std::uint16_t version = kVersion;
  std::uint64_t identity = 0;  // of the stage sets and rules played under
  Start start;
  Outcome outcome;
  std::vector<Metric> metrics;
  std::string stream;  // the recorded calls, see stream.h
};

std::string Encode(const Replay& r);
// False with a one-line reason on anything but a well-formed file of a version this build reads.
bool Decode(const std::string& bytes, Replay& out, std::string& reason);
// The difficulty, seed and flags of the start as the head says, read without the rest of the
// file or its checksum: for refusing a replay of another game before any of it is decoded.
// Only Decode tells whether the file is sound.
bool PeekStart(std::string_view bytes, Start& out);
// Reads a replay file, refusing one over kMaxFileBytes without reading past the limit.
bool ReadReplayFile(platform::FileStore& files, const std::string& path, std::string& bytes,
                    std::string& reason);
// Replaces the file whole or leaves it as it was; on failure, `error` says why.
bool WriteReplayFile(platform::FileStore& files, const std::string& path, const std::string& bytes,
                     std::string& error);

// The calls as version 2 on keeps them; UnpackCalls is false on anything but a packing of
// exactly `size` bytes.
std::string PackCalls(const std::string& calls);
bool UnpackCalls(const std::string& packed, std::size_t size, std::string& out);
constexpr std::size_t kMinCopy = 4;  // the shortest run a packing copies

std::uint32_t Crc32(const void* data, std::size_t size);
std::uint64_t Fnv1a64(const std::string& text);

}  // namespace replay

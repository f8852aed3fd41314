// The checked-in replays of earlier games (tests/golden/): each still verifies with the outcome
// it was recorded with, and one, watched to its end, still shows the same frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fake/fake_backend.h"
#include "platform/bitmap.h"
#include "replay/format.h"
#include "replay/game.h"
#include "replay/testing/headless_player.h"

namespace {

const std::string kGolden = std::string(MIKIWAME_SOURCE_DIR) + "tests/golden/";
// The replay watched frame by frame, and its frames' hashes.
const std::string kWatched = "easy-clear-mouse.rpl";
const std::string kFrames = kGolden + "easy-clear-mouse.frames";

struct Golden {
  std::string file, covers, outcome;
  // False for a replay of rules this build no longer plays, listed with its refusal.
  bool plays() const { return outcome.rfind("{\"valid\":true", 0) == 0; }
};

std::vector<Golden> Manifest() {
  std::vector<Golden> rows;
  std::ifstream in(kGolden + "manifest.tsv");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cols;
    std::stringstream s(line);
    for (std::string col; std::getline(s, col, '\t');) cols.push_back(col);
    if (cols.size() == 4)
      rows.push_back({cols[0], cols[2], cols[3]});
    else
      ADD_FAILURE() << "a manifest line without four columns: " << line;
  }
  return rows;
}

// The `"name":value` pairs of a flat JSON object (values may be quoted strings with commas).
std::vector<std::string> Fields(const std::string& json) {
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 1; i + 1 < json.size(); ++i) {
    const char c = json[i];
    if (c == '\\' && quoted) {
      field += c;
      field += json[++i];
      continue;
    }
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      fields.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  if (!field.empty()) fields.push_back(field);
  return fields;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(GoldenReplays, EachVerifiesWithItsRecordedOutcome) {
  const std::vector<Golden> rows = Manifest();
  ASSERT_FALSE(rows.empty());
  for (const Golden& g : rows) {
    SCOPED_TRACE(g.file + ": " + g.covers);
    const std::string command = std::string(MIKIWAME_VERIFY_EXE) + " " + kGolden + g.file;
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    const int status = pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == (g.plays() ? 0 : 1)) << out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    // Fields the verifier adds later do not matter; every recorded one must stay as it was.
    // Read and written back by this build, an older file stays the file it was.
    const std::string bytes = Read(kGolden + g.file);
    replay::Replay r;
    std::string reason;
    EXPECT_TRUE(replay::Decode(bytes, r, reason)) << reason;
    EXPECT_TRUE(replay::Encode(r) == bytes) << "written back otherwise";
    // The service refuses another game's replay on the head alone: it must read as Decode does.
    replay::Start head;
    EXPECT_TRUE(replay::PeekStart(bytes, head));
    EXPECT_EQ(head.difficulty, r.start.difficulty);
    EXPECT_EQ(head.seed, r.start.seed);
    EXPECT_EQ(head.practice, r.start.practice);
    EXPECT_FALSE(replay::PeekStart(bytes.substr(0, replay::kHeaderBytes + 13), head));
    const std::vector<std::string> got = Fields(out);
    for (const std::string& field : Fields(g.outcome))
      EXPECT_NE(std::find(got.begin(), got.end(), field), got.end()) << field << " in " << out;
  }
}

// A later version of the game that asks the platform one thing more on the recorded path: before
// each tick reading, whether its window has the input focus.
class LaterGame : public replay::PlayingBackend {
 public:
  enum Asks {
    ANewCall,       // a call of its own, recorded from a version after this build's on
    ARecordedCall,  // one more reading of a call version 1 records (the calendar)
  };
  LaterGame(Asks asks, std::unique_ptr<platform::Backend> inner, const replay::Replay& r,
            replay::GameHooks hooks)
      : PlayingBackend(std::move(inner), r, std::move(hooks)), asks_(asks) {}
  std::uint32_t Ticks() override {
    if (state() == State::Playing) asks_ == ANewCall ? (void)Focused() : (void)CalendarSeconds();
    return PlayingBackend::Ticks();
  }
  // The new call as its version's player answers it: from the record in a replay of its
  // version or later; in an older one, which has no record of it, as the older game behaved.
  static constexpr std::uint16_t kSince = replay::kVersion + 1;
  bool Focused() {
    if (recordedVersion() < kSince) return true;
    ADD_FAILURE() << "no replay of a later version here";
    return true;
  }

 private:
  Asks asks_;
};

// The compatibility rule: the checked-in games verify alike under a game that asks more of the
// platform, so long as what it asks is a call of a later version; one more reading of a call
// the older replays record breaks every one of them, and these replays are what tells.
TEST(GoldenReplays, AGameThatAddsACallOfALaterVersionStillVerifiesThem) {
  const struct {
    const char* what;
    LaterGame::Asks asks;
    const char* reason;  // empty: verifies with the recorded outcome
  } cases[] = {
      {"a new call", LaterGame::ANewCall, ""},
      {"another reading of a recorded call", LaterGame::ARecordedCall, "input out of order"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Golden& g : Manifest()) {
      if (!g.plays()) continue;
      SCOPED_TRACE(g.file);
      replay::Replay recorded;
      std::string reason;
      const std::string bytes = Read(kGolden + g.file);
      ASSERT_TRUE(replay::Decode(bytes, recorded, reason)) << reason;
      const replay::VerifyResult v = replay::Verify(
          bytes, {std::string(MIKIWAME_DATA_DIR) + "mikiwame"},
          [&c](std::unique_ptr<platform::Backend> inner, const replay::Replay& r,
               replay::GameHooks hooks) {
            return std::make_unique<LaterGame>(c.asks, std::move(inner), r, std::move(hooks));
          });
      if (*c.reason) {
        EXPECT_FALSE(v.ok);
        EXPECT_NE(v.reason.find(c.reason), std::string::npos) << v.reason;
      } else {
        EXPECT_TRUE(v.ok) << v.reason;
        EXPECT_TRUE(v.outcome == recorded.outcome);
      }
    }
  }
}

// Runs of equal frames as "hash count" lines: the file stays short and a diff shows where the
// pictures part.
std::string FrameRuns(const std::vector<std::uint64_t>& frames) {
  std::string text;
  for (std::size_t i = 0; i < frames.size();) {
    std::size_t n = 1;
    while (i + n < frames.size() && frames[i + n] == frames[i]) ++n;
    char line[64];
    std::snprintf(line, sizeof line, "%016llx %zu\n", static_cast<unsigned long long>(frames[i]),
                  n);
    text += line;
    i += n;
  }
  return text;
}

// Watched on the headless platform (text measured, not drawn, so no face changes the pixels),
// the game shows the frames it showed when its hashes were stored. After a deliberate change of
// the pictures: MIKIWAME_GOLDEN_FRAMES=write writes the file anew (tests/golden/README.md).
TEST(GoldenReplays, OneWatchedToItsEndShowsTheStoredFrames) {
  replay::Replay game;
  std::string reason;
  ASSERT_TRUE(replay::Decode(Read(kGolden + kWatched), game, reason)) << reason;
  std::vector<std::uint64_t> frames;
  auto window = std::make_unique<fake::FakeBackend>();
  window->programPath = std::string(MIKIWAME_DATA_DIR) + "mikiwame";
  window->onPresent = [&frames](const platform::TBitmap& b) {
    frames.push_back(replay::testing::FrameHash(b));
  };
  ASSERT_EQ(replay::Watch(game, std::move(window)), "");
  const std::string runs = FrameRuns(frames);
  const char* mode = std::getenv("MIKIWAME_GOLDEN_FRAMES");
  if (mode && std::string(mode) == "write") {
    std::ofstream(kFrames, std::ios::binary | std::ios::trunc) << runs;
    GTEST_SKIP() << "frames written to " << kFrames;
  }
  const std::string stored = Read(kFrames);
  ASSERT_FALSE(stored.empty()) << "no stored frames: " << kFrames;
  // Line by line, so a failure names the first run that differs.
  std::istringstream want(stored), got(runs);
  std::string w, g;
  for (int line = 1; std::getline(want, w); ++line) {
    if (!std::getline(got, g)) g = "(no more frames)";
    ASSERT_EQ(g, w) << "frame run " << line << " of " << kFrames;
  }
  EXPECT_FALSE(std::getline(got, g)) << "frames past the stored ones: " << g;
}

}  // namespace

// The fuzz targets' checks on their seeds and on every input that once failed them
// (fuzz/corpus/<target>, fuzz/regressions/<target>), so that a fault found once stays mended.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/checks.h"
#include "replay/game.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Replay(const std::string& target, std::string (*check)(const std::string&)) {
  int files = 0;
  for (const char* kind : {"corpus", "regressions"}) {
    const fs::path dir = fs::path(MIKIWAME_SOURCE_DIR) / "fuzz" / kind / target;
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (!entry.is_regular_file()) continue;
      EXPECT_EQ(check(Read(entry.path())), "") << entry.path();
      ++files;
    }
  }
  EXPECT_GT(files, 0) << "no seeds for " << target;
}

}  // namespace

TEST(FuzzCases, DataFile) {
  Replay("data_file", CheckDataFile);
}

TEST(FuzzCases, TuneLength) {
  Replay("tune_length", CheckTuneLength);
}

TEST(FuzzCases, NameField) {
  Replay("name_field", CheckNameField);
}

TEST(FuzzCases, Replay) {
  Replay("replay", CheckReplay);
}

// The replay seeds are whole recorded games (links to tests/golden/), so that the fuzzer starts
// from inputs that reach the end of a game: each must verify, not merely be read.
TEST(FuzzCases, ReplaySeedsAreGamesThatVerify) {
  const fs::path dir = fs::path(MIKIWAME_SOURCE_DIR) / "fuzz/corpus/replay";
  int seeds = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const replay::VerifyResult v =
        replay::Verify(Read(entry.path()), {std::string(MIKIWAME_DATA_DIR) + "mikiwame"});
    EXPECT_TRUE(v.ok) << entry.path() << ": " << v.reason;
    ++seeds;
  }
  EXPECT_GT(seeds, 0);
}

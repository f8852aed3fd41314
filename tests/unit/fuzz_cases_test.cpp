// The fuzz targets' checks on their seeds and on every input that once failed them
// (fuzz/corpus/<target>, fuzz/regressions/<target>), so that a fault found once stays mended.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/checks.h"

namespace {

namespace fs = std::filesystem;

void Replay(const std::string& target, std::string (*check)(const std::string&)) {
  int files = 0;
  for (const char* kind : {"corpus", "regressions"}) {
    const fs::path dir = fs::path(MIKIWAME_SOURCE_DIR) / "fuzz" / kind / target;
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
      EXPECT_EQ(check(bytes), "") << entry.path();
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

// The replays kept beside the ranking follow it: places move down on an insert, the one
// pushed out goes, a reset takes them all, and a file out of step is not offered.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/headless/files.h"
#include "replay/shelf.h"

namespace {

using replay::Replay;
using replay::Shelf;

// Builds a replay with just the fields these tests turn on: difficulty and rank settle which file
// the shelf keeps it in, and the score tells one game from another once files have moved.
Replay Game(int difficulty, int rank, std::int32_t score) {
  Replay r;
  r.start.difficulty = static_cast<std::uint8_t>(difficulty);
  r.outcome.rank = static_cast<std::uint8_t>(rank);
  r.outcome.score = score;
  r.outcome.name = "p";
  return r;
}

// The score kept at each place of a difficulty, 0 where no replay stands.
std::vector<std::int32_t> Scores(platform::headless::MemoryFiles& files, Shelf& shelf, int d) {
  std::vector<std::int32_t> out;
  for (int place = 1; place <= 3; ++place) {
    std::string bytes, reason;
    Replay r;
    // Decode runs only if the read succeeded. A missing file and one that does not decode both
    // count as 0, so the games kept here need scores other than 0.
    const bool read = replay::ReadReplayFile(files, shelf.PathOf(d, place), bytes, reason) &&
                      replay::Decode(bytes, r, reason);
    out.push_back(read ? r.outcome.score : 0);
  }
  return out;
}

TEST(ReplayShelf, KeptReplaysMoveWithTheRanking) {
  const struct {
    const char* what;
    std::vector<std::int32_t> before;  // scores at places 1-3 of difficulty 2, 0: none
    // 1 to 3 is the place the new game took; 0 is a game that did not rank.
    int rank;
    std::vector<std::int32_t> after;
  } cases[] = {
      {"first place pushes all down, the third goes", {300, 200, 100}, 1, {400, 300, 200}},
      {"second place keeps the first", {300, 200, 100}, 2, {300, 250, 200}},
      {"third place replaces the third only", {300, 200, 100}, 3, {300, 200, 150}},
      {"no place changes nothing", {300, 200, 100}, 0, {300, 200, 100}},
      {"a place without a replay moves down as none", {0, 200, 100}, 1, {400, 0, 200}},
      {"the first game ever kept", {0, 0, 0}, 2, {0, 250, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::headless::MemoryFiles files;
    Shelf shelf(files, "replays/");
    std::string error;
    for (int place = 1; place <= 3; ++place) {
      const std::int32_t s = c.before[place - 1];
      // A gap gets no file at all. In {0, 200, 100} with rank 1, the 200 goes from place 2 to 3,
      // the gap from 1 to 2 and the 100 drops out, leaving {400, 0, 200}.
      if (s == 0) continue;
      ASSERT_TRUE(replay::WriteReplayFile(files, shelf.PathOf(2, place),
                                          replay::Encode(Game(2, place, s)), error));
    }
    // A replay of another difficulty, which an insert into difficulty 2 must leave where it is.
    ASSERT_TRUE(
        replay::WriteReplayFile(files, shelf.PathOf(3, 1), replay::Encode(Game(3, 1, 7)), error));
    // Each score fits its place among 300, 200 and 100: 400 beats them all, 250 and 150 fall
    // between two, and 50 is below the third.
    const std::int32_t score = c.rank == 1 ? 400 : c.rank == 2 ? 250 : c.rank == 3 ? 150 : 50;
    // An unranked game must also return true: having nothing to keep is no failure.
    ASSERT_TRUE(shelf.Keep(Game(2, c.rank, score), error)) << error;
    EXPECT_EQ(Scores(files, shelf, 2), c.after);
    EXPECT_EQ(Scores(files, shelf, 3), (std::vector<std::int32_t>{7, 0, 0}));
  }
}

TEST(ReplayShelf, OnlyTheGameTheRankingShowsIsOfferedAndAResetSetsThemAside) {
  platform::headless::MemoryFiles files;
  // The prefix is put straight before "3-2.rpl", so without a slash it begins the file name
  // instead of naming a folder.
  Shelf shelf(files, "replay-");
  std::string error, reason;
  ASSERT_TRUE(shelf.Keep(Game(1, 1, 120), error));
  ASSERT_TRUE(shelf.Keep(Game(3, 2, 80), error));
  EXPECT_EQ(shelf.PathOf(3, 2), "replay-3-2.rpl");
  Replay r;
  EXPECT_TRUE(shelf.Load(1, 1, 120, r, reason)) << reason;
  // The file still holds 120; the score asked for is what tells a stale replay from the ranked
  // one.
  EXPECT_FALSE(shelf.Load(1, 1, 130, r, reason));  // the ranking moved on without it
  EXPECT_EQ(reason, "the replay is not of the ranked game");
  EXPECT_FALSE(shelf.Load(1, 2, 0, r, reason));
  EXPECT_EQ(reason, "no replay of this place");
  files.Put("replay-2-1.rpl", "not a replay");
  EXPECT_FALSE(shelf.Load(2, 1, 0, r, reason));
  EXPECT_NE(reason, "");
  // Taken before the reset, to show that the file set aside has the same bytes.
  const std::string first = files.Contents("replay-1-1.rpl");
  ASSERT_NE(first, "");
  shelf.SetAside();
  EXPECT_FALSE(files.Exists("replay-1-1.rpl") || files.Exists("replay-3-2.rpl"));
  EXPECT_EQ(files.Contents("replay-before-reset-1-1.rpl"), first);
  EXPECT_TRUE(files.Exists("replay-before-reset-3-2.rpl"));
  EXPECT_FALSE(shelf.Load(1, 1, 120, r, reason)) << "a reset game is still offered";
  // A reset of an empty shelf keeps what the first one set aside; the next one with a game
  // replaces the lot.
  shelf.SetAside();
  EXPECT_EQ(files.Contents("replay-before-reset-1-1.rpl"), first);
  ASSERT_TRUE(shelf.Keep(Game(2, 1, 50), error));
  shelf.SetAside();
  EXPECT_FALSE(files.Exists("replay-before-reset-1-1.rpl"));
  EXPECT_TRUE(files.Exists("replay-before-reset-2-1.rpl"));
}

TEST(ReplayShelf, TheDesktopFolderIsMadeBesideTheFileAndAFailedWriteIsReported) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const auto dir =
      std::filesystem::temp_directory_path() / ("mikiwame-shelf-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const auto files = platform::CreatePosixFiles(dir.string());
  Shelf shelf(*files, "replays/");
  std::string error;
  ASSERT_TRUE(shelf.Keep(Game(2, 1, 10), error)) << error;
  // Taking first place again makes the shelf move a real file, 2-1 to 2-2.
  ASSERT_TRUE(shelf.Keep(Game(2, 1, 20), error)) << error;
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "replays" / "2-1.rpl"));
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "replays" / "2-2.rpl"));
  // Exactly two entries: the writes and the move leave no stray file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "replays"), {}), 2);

  // A file where the folder should be: reported, nothing else touched.
  std::filesystem::remove_all(dir / "replays");
  { std::ofstream(dir / "replays") << "x"; }
  // A plain file holds the name "replays", so the folder cannot be made and Keep has to fail with
  // an error naming that path.
  EXPECT_FALSE(shelf.Keep(Game(2, 1, 30), error));
  EXPECT_NE(error.find("replays/"), std::string::npos) << error;
  std::filesystem::remove_all(dir);
}

}  // namespace

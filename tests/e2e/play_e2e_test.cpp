// Menus and play in a real window: hover and clicks on the title, the settings, quitting, the
// doors, a player that finds the odd glyph from the screen alone, and a ranked name.
#include <cstdio>
#include <optional>
#include <string>

#include "e2e/e2e_fixture.h"
#include "e2e/screen_player.h"

namespace e2e {
namespace {

// ---------------------------------------------------------------------------------------------

TEST_F(RealWindowTest, SettingsEntryStandsOnRedAndOpensTheSettings) {
  Game& g = LaunchShown();
  g.Move(10, 10);
  Picture title = g.WaitShot([](const Picture& p) { return !EntryOnRed(p, kSettings); }, 2000);
  ASSERT_FALSE(title.Empty()) << "an entry is red with the pointer away from it";
  EXPECT_LT(title.Count(kHeadingCorner, kAqua), 100) << "the title shows aqua left of its logo";

  ClickTitleEntry(g, kSettings);
  Picture settings =
      g.WaitShot([](const Picture& p) { return p.Count(kHeadingCorner, kAqua) >= 300; }, 3000);
  EXPECT_FALSE(settings.Empty()) << "no aqua heading at the top-left after the click";
}

// "終了" ends the program, and the file it writes is the file it read, byte for byte.
TEST_F(RealWindowTest, QuitEntryEndsWithCode0AndWritesBackWhatItRead) {
  std::vector<std::string> stored = DefaultFileLines();
  stored[0] = ToCp932("見極め名人");
  stored[1] = "2340";
  stored[2] = "ALL";
  stored[12] = "";
  stored[27] = "0";
  WriteFile(DataPath(), JoinCrLf(stored));

  Game& g = LaunchShown();
  ClickTitleEntry(g, kQuit);
  std::optional<int> code = g.process().WaitExit(5000);
  ASSERT_TRUE(code.has_value()) << "the program still runs after \"終了\"";
  EXPECT_EQ(*code, 0);
  bool crlf = false;
  EXPECT_EQ(CrLfLines(ReadFile(DataPath()), crlf), stored);
  EXPECT_TRUE(crlf);
}

TEST_F(RealWindowTest, DoorsCloseThenAPlayerReadingTheScreenClearsThreeStages) {
  Game& g = LaunchShown();
  GameStart start = StartEasyGame(g);
  EXPECT_TRUE(start.sliding) << "no frame showed the doors on their way in";
  EXPECT_TRUE(start.closed) << "the closed doors never showed";
  ASSERT_FALSE(start.firstStage.Empty()) << "no grey grid after the doors";

  Picture last;
  EXPECT_EQ(ClearStages(g, start.firstStage, 3, last), 3);
  EXPECT_TRUE(g.process().Running());
}

// The correct answer's sound plays to its end and input waits meanwhile, but the window
// system is answered at once: a window manager's ping gets its reply within a few frames.
TEST_F(RealWindowTest, PingDuringTheCorrectSoundIsAnsweredAtOnce) {
  Game& g = LaunchShown();
  Picture stage = StartEasyGame(g).firstStage;
  ASSERT_FALSE(stage.Empty()) << "no grey grid after the doors";
  int odd = FindOddCell(stage);
  ASSERT_GE(odd, 0);
  ASSERT_TRUE(ClickCell(g, odd));
  SleepMs(300);  // well inside the sound, which lasts about a second
  long long ms = x_.PingMs(g.window(), 3000);
  EXPECT_GE(ms, 0) << "the ping was never answered";
  // Answered while the sound still plays: the stage it answered is still on screen.
  EXPECT_EQ(g.Shot().Differences(stage, Rect{300, 440, 170, 32}), 0)
      << "the ping waited for the sound";
  EXPECT_FALSE(WaitNextStage(g, stage, 5000).Empty()) << "the next stage did not follow";
}

// A game that beats the default 3rd place opens the lime name field; the typed name reaches
// the file at the place the score earns, and the places below move down.
TEST_F(RealWindowTest, RankedNameTypedInTheFieldIsSaved) {
  Game& g = LaunchShown();
  const int kCleared = 4;
  ASSERT_TRUE(ReachNameField(g, kCleared));
  x_.Focus(g.window());
  x_.TypeText("tester");
  EXPECT_FALSE(
      g.WaitShot([&](const Picture& p) { return p.Count(kNameField, kBlack) >= 40; }, 2000).Empty())
      << "the typed name does not show in the field";
  x_.PressKey("Return");
  ASSERT_FALSE(
      g.WaitShot([&](const Picture& p) { return p.Count(kNameField, kLime) < 100; }, 2000).Empty())
      << "the name field stays after Return";
  x_.Click();
  SleepMs(200);
  g.Close();
  std::optional<int> code = g.process().WaitExit(5000);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);

  bool crlf = false;
  std::vector<std::string> lines = CrLfLines(ReadFile(DataPath()), crlf);
  ASSERT_EQ(lines.size(), 29u);
  int rank = -1;
  for (int r = 0; r < 3; ++r)
    if (lines[9 * r] == "tester") rank = r;
  ASSERT_GE(rank, 0) << "the name is not in the ranking of the first difficulty";
  int score = std::stoi(lines[9 * rank + 1]);
  EXPECT_GT(score, 500);
  // The defaults, with the new entry put in where its score belongs.
  EXPECT_EQ(lines, DefaultsWithEntry("tester", score, kCleared + 1)) << "score " << score;

  // The game's replay stands at its place, and playing it again gives the stored score.
  const std::string replayFile = work_ / ("replays/1-" + std::to_string(rank + 1) + ".rpl");
  const std::string verify = kBuildDir + "mikiwame-verify " + replayFile;
  std::string json;
  if (FILE* out = popen(verify.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, out)) json += buf;
    EXPECT_EQ(pclose(out), 0) << json;
  }
  EXPECT_NE(json.find("\"valid\":true"), std::string::npos) << json;
  EXPECT_NE(json.find("\"score\":" + std::to_string(score) + ","), std::string::npos) << json;
  EXPECT_NE(json.find("\"name\":\"tester\""), std::string::npos) << json;

  // Watched, it plays to its end in a window marked as a replay and leaves the file alone;
  // watched again, the first key stops it.
  const std::string stored = ReadFile(DataPath());
  for (bool stopByKey : {false, true}) {
    SCOPED_TRACE(stopByKey ? "stopped by a key" : "watched to the end");
    Game watcher(x_, work_.path(), runtime_.path());
    watcher.args = {"--replay", replayFile};
    ASSERT_TRUE(watcher.Start());
    ASSERT_NE(watcher.WaitWindow(), 0u);
    EXPECT_NE(x_.WindowName(watcher.window()).find("リプレイ"), std::string::npos);
    if (stopByKey) {
      SleepMs(1500);
      x_.Focus(watcher.window());
      x_.PressKey("space");
    }
    const std::optional<int> watched = watcher.process().WaitExit(stopByKey ? 5000 : 60000);
    ASSERT_TRUE(watched.has_value());
    EXPECT_EQ(*watched, 0);
    EXPECT_EQ(ReadFile(DataPath()), stored);
  }
}

// The default file with low scores for 鬼簡, so a game of three stages takes the first place.
std::vector<std::string> LowEasyScores() {
  std::vector<std::string> lines = DefaultFileLines();
  for (int r = 0; r < 3; ++r) lines[9 * r + 1] = std::to_string(3 - r);
  return lines;
}

// Three stages cleared, a miss, the name typed: true once the ranking page shows.
bool RankFirstOnEasy(Game& g, XServer& x) {
  if (!ReachNameField(g, 3)) return false;
  x.Focus(g.window());
  x.TypeText("tester");
  x.PressKey("Return");
  return !g.WaitShot(
               [&](const Picture& p) {
                 return RankingShown(p) && p.Count(kNameField, kLime) < 100;
               },
               3000)
              .Empty();
}

// A ranked game's replay watched from its ranking page: key 1 plays it in the same window,
// marked as a replay; a click ends it and the page is back. A place without a replay says so
// in the error box. Nothing the watching did is recorded or saved.
TEST_F(RealWindowTest, KeyOneOnTheRankingPlaysThatPlacesReplayInTheWindow) {
  std::vector<std::string> lines = LowEasyScores();
  WriteFile(DataPath(), JoinCrLf(lines));
  Game& g = LaunchShown();
  ASSERT_TRUE(RankFirstOnEasy(g, x_)) << "no ranking page after the name";
  const std::string kept = ReadFile(work_ / "replays/1-1.rpl");
  ASSERT_FALSE(kept.empty()) << "the game left no replay";

  x_.PressKey("1");
  ExpectReplayEndedByAClick(g, 3000);
  EXPECT_FALSE(
      g.WaitShot([&](const Picture& p) { return RankingShown(p) && !IsGrid(p); }, 3000).Empty())
      << "the ranking page did not come back";

  // The second place is the file's own entry: no replay.
  x_.Focus(g.window());
  x_.PressKey("2");
  const WindowId box = g.WaitOtherWindow(5000);
  ASSERT_NE(box, 0u) << "no error box for a place without a replay";
  EXPECT_EQ(x_.WindowName(box), kTitle);
  x_.SendDeleteWindow(box);
  SleepMs(300);
  EXPECT_TRUE(g.process().Running());

  g.Close();
  const std::optional<int> code = g.process().WaitExit(5000);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(ReadFile(work_ / "replays/1-1.rpl"), kept);
  EXPECT_FALSE(FileExists(work_ / "replays/1-2.rpl")) << "the watched game was kept as a new one";
  bool crlf = false;
  const std::vector<std::string> saved = CrLfLines(ReadFile(DataPath()), crlf);
  ASSERT_EQ(saved.size(), 29u);
  EXPECT_EQ(saved[0], "tester");
  EXPECT_EQ(saved[9], lines[0]) << "one game ranked, not two";
}

// After a ranked game, R shows the review in the window: the stages' list, the chosen pair
// large with where it differs marked in red, and KANJIDIC2's credit; Escape brings the
// ranking page back. The game's misses went to the drill list beside pekoto.dat.
TEST_F(RealWindowTest, RAfterTheRankingShowsTheGamesReview) {
  WriteFile(DataPath(), JoinCrLf(LowEasyScores()));
  Game& g = LaunchShown();
  ASSERT_TRUE(RankFirstOnEasy(g, x_)) << "no ranking page after the name";
  x_.PressKey("r");
  // Grey like the grid, but the big pair's marks are more red than a highlighted cell has,
  // and the credit line is aqua.
  auto reviewShown = [](const Picture& p) {
    return p.Count({0, 0, 640, 430}, kGrey) > 150000 && p.Count({220, 40, 560, 170}, kRed) > 1000 &&
           p.Count({0, 436, 640, 456}, kAqua) > 60;
  };
  EXPECT_FALSE(g.WaitShot(reviewShown, 3000).Empty()) << "no review after R";
  x_.PressKey("Escape");
  EXPECT_FALSE(g.WaitShot(RankingShown, 3000).Empty()) << "Escape did not go back to the page";
  g.Close();
  const std::optional<int> code = g.process().WaitExit(5000);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
  EXPECT_NE(ReadFile(work_ / "drill.tsv").find("\ncard\t"), std::string::npos)
      << "the missed stage is not in the drill list";
}

}  // namespace
}  // namespace e2e

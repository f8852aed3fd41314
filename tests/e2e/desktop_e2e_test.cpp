// The desktop program around the game: its options, a second copy, a machine without sound,
// and a replay file watched to its end.
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "e2e/e2e_fixture.h"
#include "e2e/screen_player.h"

namespace e2e {
namespace {

struct Ran {
  int code = -1;
  std::string out, err;
};

// The game run in the test's folder on its display with args, its output kept; killed after
// 10 s, so an option that starts the game instead shows as a failure and not a hang.
Ran RunGame(const std::string& folder, const std::string& display, const std::string& args) {
  const std::string out = folder + "/run.out", err = folder + "/run.err";
  const std::string cmd = "cd '" + folder + "' && DISPLAY=" + display +
                          " SDL_AUDIODRIVER=dummy timeout 10 " + MIKIWAME_EXE + " " + args + " >'" +
                          out + "' 2>'" + err + "'";
  const int status = std::system(cmd.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
}

TEST_F(RealWindowTest, OptionsAnswerWithoutStartingTheGame) {
  struct Case {
    const char* args;
    int code;
    const char* outHas;
    const char* errHas;
  };
  const Case cases[] = {
      {"--help", 0, "--replay FILE", ""},     {"-h", 0, "--world-name", ""},
      {"--version", 0, "mikiwame 1.0.0", ""}, {"--nosuch", 2, "", "--nosuch"},
      {"--replay", 2, "", "--replay FILE"},  // a missing file name is no game to start
      {"extra words", 2, "", "使い方"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Ran r = RunGame(work_.path(), x_.name(), c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.out.find(c.outHas), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
    if (c.code == 2) {
      EXPECT_NE(r.err.find("使い方"), std::string::npos) << "no usage on stderr";
    }
  }
  EXPECT_FALSE(FileExists(DataPath())) << "an option started the game";
}

// A second copy on the display brings the first one's window up from under another window,
// says so, and ends with 1 as before.
TEST_F(RealWindowTest, ASecondCopyRaisesTheFirstAndSaysWhy) {
  Game& g = LaunchShown();
  Rect at;
  ASSERT_TRUE(x_.Geometry(g.window(), at));
  const WindowId cover = x_.CoverWith({0, 0, 1024, 768});
  ASSERT_EQ(x_.ViewableTopLevels().back(), cover);
  const std::string env = "XDG_RUNTIME_DIR='" + runtime_.path() + "' ";
  const Ran r = RunGame(work_.path(), x_.name() + " " + env, "");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("すでに起動しています"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("前に出しました"), std::string::npos) << r.err;
  EXPECT_TRUE(WaitUntil([&] { return x_.ViewableTopLevels().back() == g.window(); }, 3000))
      << "the running game's window stayed under the other window";
  EXPECT_TRUE(g.process().Running());
}

// Without a sound output the first game says so once, in Japanese, and the next game starts
// with no box. The ranked game's replay then plays to its end by itself, boxes and all.
TEST_F(RealWindowTest, NoSoundIsToldOnceAndARankedReplayFileEndsByItself) {
  std::vector<std::string> lines = DefaultFileLines();
  for (int r = 0; r < 3; ++r) lines[9 * r + 1] = std::to_string(3 - r);
  WriteFile(DataPath(), JoinCrLf(lines));
  const std::map<std::string, std::string> silent = {{"SDL_AUDIODRIVER", "nosuch"}};
  Game& g = LaunchShown(silent);
  ClickTitleEntry(g, kEasy);
  const WindowId box = g.WaitOtherWindow(8000);
  ASSERT_NE(box, 0u) << "no note of the missing sound";
  EXPECT_EQ(x_.WindowName(box), kTitle);
  x_.SendDeleteWindow(box);
  const Picture stage = g.WaitShot(IsGrid, 8000);
  ASSERT_FALSE(stage.Empty()) << "no grid after the note";
  ASSERT_TRUE(ReachNameFieldFrom(g, stage, 1));
  x_.Focus(g.window());
  x_.TypeText("tester");
  ASSERT_FALSE(g.WaitShot([&](const Picture& p) { return p.Count(kNameField, kBlack) >= 40; }, 2000)
                   .Empty());
  x_.PressKey("Return");
  ASSERT_FALSE(
      g.WaitShot([&](const Picture& p) { return p.Count(kNameField, kLime) < 100; }, 3000).Empty());
  ASSERT_FALSE(g.WaitShot(RankingShown, 3000).Empty()) << "no ranking page after the name";
  g.Move(320, 240);
  x_.Click();
  SleepMs(600);  // not the second press of a double-click
  ClickTitleEntry(g, kEasy);
  EXPECT_FALSE(g.WaitShot(IsGrid, 8000).Empty()) << "the second game did not start";
  EXPECT_EQ(g.WaitOtherWindow(0), 0u) << "the second game opened another box";
  g.Close();
  ASSERT_TRUE(g.process().WaitExit(5000).has_value());

  const std::string file = work_ / "replays/1-1.rpl";
  const std::string verify = kBuildDir + "mikiwame-verify " + file;
  std::string json;
  if (FILE* out = popen(verify.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, out)) json += buf;
    pclose(out);
  }
  const std::size_t at = json.find("\"playedMs\":");
  ASSERT_NE(at, std::string::npos) << json;
  const long long length = std::stoll(json.substr(at + 11));

  Game watcher(x_, work_.path(), runtime_.path());
  watcher.args = {"--replay", file};
  ASSERT_TRUE(watcher.Start(silent));
  const long long start = NowMs();
  const std::optional<int> code = watcher.process().WaitExit(static_cast<int>(length) + 5000);
  ASSERT_TRUE(code.has_value()) << "the replay of " << length << " ms still plays after "
                                << NowMs() - start << " ms";
  EXPECT_EQ(*code, 0);

  // A terminal's SIGTERM stops it early, as a close does.
  Game stopped(x_, work_.path(), runtime_.path());
  stopped.args = {"--replay", file};
  ASSERT_TRUE(stopped.Start(silent));
  ASSERT_NE(stopped.WaitWindow(), 0u);
  kill(stopped.pid(), SIGTERM);
  EXPECT_EQ(stopped.process().WaitExit(3000), std::optional<int>(0)) << "SIGTERM did not stop it";
}

// Return on 画面 switches to full screen and back; the keys' highlight stays on it both ways,
// as it does for the music toggle.
TEST_F(RealWindowTest, TheKeysHighlightSurvivesTheScreenToggle) {
  Game& g = LaunchShown();
  g.Move(-60, -60);
  x_.Focus(g.window());
  const Rect screenLabel{100, 250, 52, 24};
  const Rect settingsHeading{0, 0, 120, 125};
  ASSERT_FALSE(g.WaitShot([](const Picture& p) { return !EntryOnRed(p, kEasy); }, 3000).Empty());
  x_.PressKey("End");
  x_.PressKey("Up");
  ASSERT_FALSE(g.WaitShot([](const Picture& p) { return EntryOnRed(p, kSettings); }, 3000).Empty());
  x_.PressKey("Return");
  ASSERT_FALSE(
      g.WaitShot([&](const Picture& p) { return p.Count(settingsHeading, kAqua) >= 300; }, 3000)
          .Empty())
      << "the keys did not open the settings";
  x_.PressKey("Down");
  x_.PressKey("Down");
  auto onRed = [&](const Picture& p) { return p.Count(screenLabel, kRed) >= 100; };
  ASSERT_FALSE(g.WaitShot(onRed, 3000).Empty()) << "画面 never stood on red";
  Rect r;
  for (bool full : {true, false}) {
    SCOPED_TRACE(full ? "to full screen" : "back to the window");
    x_.PressKey("Return");
    ASSERT_TRUE(
        WaitUntil([&] { return x_.Geometry(g.window(), r) && r.w == (full ? 1024 : 640); }, 5000));
    g.SetView({0, 0, r.w, r.h}, full ? 64 : 40);
    SleepMs(300);  // the pointer events of the move have come in
    EXPECT_FALSE(g.WaitShot(onRed, 3000).Empty()) << "the highlight left 画面";
    x_.Focus(g.window());
  }
}

// Leaving full screen gives the window back at the size the player had made it.
TEST_F(RealWindowTest, F11ReturnsToTheWindowsEarlierSize) {
  Game& g = LaunchShown();
  x_.Resize(g.window(), 1000, 750);
  Rect r;
  auto size = [&](int w, int h) {
    return WaitUntil([&] { return x_.Geometry(g.window(), r) && r.w == w && r.h == h; }, 5000);
  };
  ASSERT_TRUE(size(1000, 750)) << "window " << r.w << "x" << r.h;
  x_.Focus(g.window());
  x_.PressKey("F11");
  ASSERT_TRUE(size(1024, 768)) << "window " << r.w << "x" << r.h;
  x_.Focus(g.window());
  x_.PressKey("F11");
  EXPECT_TRUE(size(1000, 750)) << "window " << r.w << "x" << r.h;
}

// A ranked name is on disk as soon as it is entered: a kill right after loses neither the
// entry nor its replay. The settings' reset then keeps the table and the replays it replaced
// beside them.
TEST_F(RealWindowTest, ARankedEntrySurvivesAKillAndAResetKeepsWhatItReplaced) {
  std::vector<std::string> lines = DefaultFileLines();
  for (int r = 0; r < 3; ++r) lines[9 * r + 1] = std::to_string(3 - r);
  WriteFile(DataPath(), JoinCrLf(lines));
  Game& g = LaunchShown();
  ASSERT_TRUE(ReachNameField(g, 1));
  x_.Focus(g.window());
  x_.TypeText("tester");
  x_.PressKey("Return");
  auto entered = [&] {
    bool crlf = false;
    const std::vector<std::string> now = CrLfLines(ReadFile(DataPath()), crlf);
    return now.size() == 29 && now[0] == "tester";
  };
  ASSERT_TRUE(WaitUntil(entered, 5000)) << "the name is not in the file while the game runs";
  const std::string kept = ReadFile(work_ / "replays/1-1.rpl");
  ASSERT_FALSE(kept.empty());
  g.process().Kill();
  EXPECT_TRUE(entered());
  const std::string ranked = ReadFile(DataPath());

  Game& again = LaunchShown();
  ClickTitleEntry(again, kSettings);
  const Rect resetLabel{100, 350, 52, 24};
  ASSERT_TRUE(again.ClickWhen(110, 360, [&](const Picture& p) {
    return p.Count(resetLabel, kRed) >= 100;
  })) << "the reset item never stood on red";
  // The reset table written is the last step.
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(DataPath()) == JoinCrLf(DefaultFileLines()); }, 5000))
      << "the reset table was not written at once";
  EXPECT_EQ(ReadFile(DataPath() + ".before-reset"), ranked);
  EXPECT_EQ(ReadFile(work_ / "replays/before-reset/1-1.rpl"), kept);
  EXPECT_FALSE(FileExists(work_ / "replays/1-1.rpl"));
}

// The help's lines of controls stand left of where any of the game's scenes writes.
bool HelpShown(const Picture& p) {
  return p.Count({60, 75, 220, 110}, kWhite) >= 300;
}

// F1 shows the controls from the title, a ranking page and play, and any key goes back.
TEST_F(RealWindowTest, F1ShowsTheControlsFromTheTitleARankingPageAndPlay) {
  Game& g = LaunchShown();
  const Rect rankingHeading{250, 0, 200, 45};
  auto press = [&](const char* key) {
    x_.Focus(g.window());
    x_.PressKey(key);
  };
  g.Move(-60, -60);
  ASSERT_FALSE(g.WaitShot([](const Picture& p) { return !HelpShown(p); }, 3000).Empty());
  press("F1");
  ASSERT_FALSE(g.WaitShot(HelpShown, 3000).Empty()) << "no help on the title";
  press("space");
  ASSERT_FALSE(g.WaitShot([](const Picture& p) { return !HelpShown(p); }, 3000).Empty())
      << "a key did not close the help";

  ClickTitleEntry(g, kSettings);
  SleepMs(600);
  ASSERT_TRUE(g.ClickWhen(110, 310, [](const Picture& p) {
    return p.Count({100, 300, 52, 24}, kRed) >= 100;
  }));
  auto ranking = [&](const Picture& p) { return p.Count(rankingHeading, kAqua) > 300; };
  ASSERT_FALSE(g.WaitShot(ranking, 3000).Empty()) << "no ranking page";
  g.Move(-60, -60);
  press("Shift_L+slash");
  ASSERT_FALSE(g.WaitShot(HelpShown, 3000).Empty()) << "no help on a ranking page";
  press("Escape");
  ASSERT_FALSE(
      g.WaitShot([&](const Picture& p) { return ranking(p) && !HelpShown(p); }, 3000).Empty())
      << "the help did not go back to the ranking page";
  press("Escape");  // the ranking page's own Esc still goes to the settings
  press("Escape");  // and the title

  const Picture stage = StartEasyGame(g).firstStage;
  ASSERT_FALSE(stage.Empty());
  press("F1");
  EXPECT_FALSE(
      g.WaitShot([](const Picture& p) { return HelpShown(p) && !IsGrid(p); }, 3000).Empty())
      << "F1 in play did not show the controls over a hidden grid";
  press("space");
  EXPECT_FALSE(g.WaitShot(IsGrid, 3000).Empty()) << "the game did not go on";
}

// P in play hides the grid and stands the clock still; a key resumes at the same second.
TEST_F(RealWindowTest, PauseHidesTheGridAndStandsTheClockStill) {
  Game& g = LaunchShown();
  const Picture stage = StartEasyGame(g).firstStage;
  ASSERT_FALSE(stage.Empty());
  g.Move(-60, -60);
  x_.Focus(g.window());
  const Rect clock{480, 440, 160, 40};
  // Just after the clock turned, so the pause comes well inside one second.
  const Picture turned = g.WaitShot(
      [&](const Picture& p) { return IsGrid(p) && p.Differences(stage, clock) > 0; }, 3000);
  ASSERT_FALSE(turned.Empty());
  x_.PressKey("p");
  const Picture paused = g.WaitShot(
      [](const Picture& p) {
        return p.Count({0, 0, 640, 440}, kBlack) > 200000;
      },
      2000);
  ASSERT_FALSE(paused.Empty()) << "P did not pause";
  EXPECT_FALSE(IsGrid(paused));
  EXPECT_LT(paused.Count({0, 0, 640, 440}, kGrey), 1000) << "the grid shows through the pause";
  SleepMs(2500);
  EXPECT_FALSE(IsGrid(g.Shot())) << "the pause ended by itself";
  x_.PressKey("space");
  const Picture resumed = g.WaitShot(IsGrid, 2000);
  ASSERT_FALSE(resumed.Empty()) << "a key did not resume";
  EXPECT_EQ(resumed.Differences(turned, clock), 0) << "the clock ran during the pause";
  EXPECT_TRUE(g.process().Running());
}

}  // namespace
}  // namespace e2e

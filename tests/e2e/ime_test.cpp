// Japanese typed through the system's input method into the name field: a private D-Bus
// session, IBus with the Anthy engine, and the game talking to IBus as a player's would.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "e2e/e2e_fixture.h"
#include "e2e/screen_player.h"

namespace e2e {
namespace {

const std::string kIbusDaemon = "/usr/bin/ibus-daemon";
const std::string kIbus = "/usr/bin/ibus";
const std::string kAnthyComponent = "/usr/share/ibus/component/anthy.xml";
const std::string kDbusDaemon = "/usr/bin/dbus-daemon";

// 山田 in code page 932.
const std::string kYamadaCp932 = "\x8E\x52\x93\x63";

// The bottom of the field, where the composition is underlined.
const Rect kUnderlineRow{kNameField.x, kNameField.y + kNameField.h - 3, kNameField.w, 1};

class ImeTest : public RealWindowTest {
 protected:
  void SetUp() override {
    if (!FileExists(kIbusDaemon) || !FileExists(kIbus))
      GTEST_SKIP() << "IBus is not installed (Debian package ibus)";
    if (!FileExists(kAnthyComponent))
      GTEST_SKIP() << "the Anthy engine of IBus is not installed (Debian package ibus-anthy)";
    RealWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(FileExists(kDbusDaemon)) << "no " << kDbusDaemon << " for a session bus";
    ASSERT_FALSE(home_.path().empty());

    // Everything IBus and Anthy keep goes to a throw-away home; the engine runs on the
    // system's Python, which has the GObject bindings, ahead of any other on PATH.
    const char* path = std::getenv("PATH");
    env_ = {
        {"DISPLAY", x_.name()},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home_ / "bus"},
        {"HOME", home_.path()},
        {"XDG_CONFIG_HOME", home_ / "config"},
        {"XDG_CACHE_HOME", home_ / "cache"},
        {"XDG_DATA_HOME", home_ / "data"},
        {"GSETTINGS_BACKEND", "memory"},
        {"NO_AT_BRIDGE", "1"},
        {"PATH", std::string("/usr/bin:/bin") + (path ? std::string(":") + path : "")},
        {"IBUS_ADDRESS", "\x01unset"},
        {"DBUS_SESSION_BUS_PID", "\x01unset"},
    };

    ASSERT_TRUE(StartLogged(bus_, {kDbusDaemon, "--session", "--nofork", "--nopidfile",
                                   "--address=unix:path=" + home_ / "bus"}))
        << "cannot start dbus-daemon";
    ASSERT_TRUE(WaitUntil([&] { return FileExists(home_ / "bus") || !bus_.Running(); }, 10000))
        << "the session bus did not come up";
    ASSERT_TRUE(bus_.Running()) << "dbus-daemon ended:\n" << ReadFile(Log());

    ASSERT_TRUE(
        StartLogged(ibus_, {kIbusDaemon, "--xim", "--panel=disable", "--emoji-extension=disable"}))
        << "cannot start ibus-daemon";
    // The daemon takes a moment to come up and load its engines. "ibus engine NAME" exits
    // with 1 here even when it has set the engine, so the engine in force is what counts.
    bool anthy = WaitUntil(
        [&] {
          if (!ibus_.Running()) return false;
          Run({kIbus, "engine", "anthy"});
          return Run({kIbus, "engine"}) == "anthy\n";
        },
        30000, 200);
    ASSERT_TRUE(ibus_.Running()) << "ibus-daemon ended:\n" << ReadFile(Log());
    ASSERT_TRUE(anthy) << "IBus never took the Anthy engine:\n" << ReadFile(Log());
  }

  void TearDown() override {
    if (HasFailure()) std::printf("IBus and D-Bus said:\n%s\n", ReadFile(Log()).c_str());
    RealWindowTest::TearDown();
  }

  std::string Log() const { return home_ / "log"; }

  // Starts a program with the session's environment, its output going to the log.
  bool StartLogged(Child& c, std::vector<std::string> argv) {
    argv.insert(argv.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" >>\"$LOG\" 2>&1"});
    std::map<std::string, std::string> env = env_;
    env["LOG"] = Log();
    return c.Start(argv, env, home_.path());
  }

  // Runs an IBus command to its end (10 s at most) and returns what it printed.
  std::string Run(std::vector<std::string> argv) {
    Child c;
    std::string out = home_ / "out";
    argv.insert(argv.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" >\"$OUT\" 2>>\"$LOG\""});
    std::map<std::string, std::string> env = env_;
    env["OUT"] = out;
    env["LOG"] = Log();
    if (!c.Start(argv, env, home_.path()) || !c.WaitExit(10000)) return "";
    return ReadFile(out);
  }

  // Declared after the fixture's server and games, so the input method and the bus go first.
  TempDir home_;
  std::map<std::string, std::string> env_;
  Child bus_, ibus_;
};

bool Underlined(const Picture& p) {
  return p.Count(kUnderlineRow, kBlack) >= 20;
}
bool FieldShown(const Picture& p) {
  return p.Count(kNameField, kLime) >= 177 * 25 / 2;
}

// The reading shows in the field, underlined, while it is composed, however long; Space converts
// it in place; the input method takes the first Return to commit 山田 to the field, and the
// second Return commits the name, which the file holds in code page 932 where the score ranks.
TEST_F(ImeTest, JapaneseNameComposedInPlaceConvertedAndSaved) {
  std::map<std::string, std::string> env = env_;
  env["SDL_IM_MODULE"] = "ibus";
  Game& g = LaunchShown(env);
  const int kCleared = 4;
  ASSERT_TRUE(ReachNameField(g, kCleared));
  x_.Focus(g.window());
  Picture empty = g.WaitShot(FieldShown, 2000);
  ASSERT_FALSE(empty.Empty());
  ASSERT_FALSE(Underlined(empty));

  x_.PressKey("Control_L+j");  // Anthy to hiragana
  // A reading longer than one of SDL's short editing events holds (31 bytes) is shown whole:
  // wider than the field, it scrolls, and its underline runs across the field.
  x_.TypeText("aiueokakikukekosa");
  EXPECT_FALSE(
      g.WaitShot([](const Picture& p) { return p.Count(kUnderlineRow, kBlack) >= 150; }, 5000)
          .Empty())
      << "a reading of 11 kana does not fill the field";
  x_.PressKey("Escape");  // the input method drops the reading
  ASSERT_FALSE(g.WaitShot(
                    [](const Picture& p) {
                      return FieldShown(p) && !Underlined(p) && p.Count(kNameField, kBlack) < 40;
                    },
                    5000)
                   .Empty())
      << "Escape did not clear the reading";

  x_.TypeText("yamada");
  Picture reading = g.WaitShot(
      [&](const Picture& p) {
        return FieldShown(p) && Underlined(p) && p.Differences(empty, kNameField) >= 60;
      },
      5000);
  ASSERT_FALSE(reading.Empty()) << "no underlined reading in the field while composing";

  x_.PressKey("space");
  Picture converted = g.WaitShot(
      [&](const Picture& p) {
        return FieldShown(p) && Underlined(p) && p.Differences(reading, kNameField) >= 60;
      },
      5000);
  ASSERT_FALSE(converted.Empty()) << "Space did not change the composition in the field";

  // Only the input method sees this Return: the field stays, its text no longer underlined.
  x_.PressKey("Return");
  Picture committed = g.WaitShot(
      [](const Picture& p) {
        return FieldShown(p) && !Underlined(p) && p.Count(kNameField, kBlack) >= 40;
      },
      5000);
  ASSERT_FALSE(committed.Empty()) << "the converted text was not committed to the field";

  x_.PressKey("Return");
  ASSERT_FALSE(
      g.WaitShot([](const Picture& p) { return p.Count(kNameField, kLime) < 100; }, 3000).Empty())
      << "the name field stays after the second Return";
  g.Close();
  std::optional<int> code = g.process().WaitExit(5000);
  ASSERT_TRUE(code.has_value()) << "the game still runs after the close";
  EXPECT_EQ(*code, 0);

  bool crlf = false;
  std::vector<std::string> lines = CrLfLines(ReadFile(DataPath()), crlf);
  EXPECT_TRUE(crlf);
  ASSERT_EQ(lines.size(), 29u);
  int rank = -1;
  for (int r = 0; r < 3; ++r)
    if (lines[9 * r] == kYamadaCp932) rank = r;
  ASSERT_GE(rank, 0) << "山田 in code page 932 is on none of lines 1, 10 and 19; line 1: "
                     << ::testing::PrintToString(lines[0]);
  int score = std::stoi(lines[9 * rank + 1]);
  EXPECT_EQ(lines, DefaultsWithEntry(kYamadaCp932, score, kCleared + 1)) << "score " << score;
}

}  // namespace
}  // namespace e2e

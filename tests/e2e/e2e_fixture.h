// A private Xvfb per test, a fresh working folder, and helpers shared by the real-window tests.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "e2e/x11_harness.h"

namespace e2e {

inline const std::string kBuildDir = MIKIWAME_BUILD_DIR;
inline const std::string kTitle = "見極王";
inline const std::string kDataFile = "pekoto.dat";

class RealWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FindXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    ASSERT_FALSE(work_.path().empty());
    ASSERT_FALSE(runtime_.path().empty());
    std::string error;
    x_.screen = screen_;
    ASSERT_TRUE(x_.Start(error)) << error;
  }

  // Starts a game in the working folder; the games go before the server does.
  Game& Launch(const std::string& exe = MIKIWAME_EXE,
               const std::map<std::string, std::string>& env = {}) {
    games_.push_back(std::make_unique<Game>(x_, work_.path(), runtime_.path(), exe));
    EXPECT_TRUE(games_.back()->Start(env)) << "cannot start " << exe;
    return *games_.back();
  }

  // Starts a game and waits for its window and its first drawn frame.
  Game& LaunchShown(const std::map<std::string, std::string>& env = {}) {
    Game& g = Launch(MIKIWAME_EXE, env);
    EXPECT_NE(g.WaitWindow(), 0u) << "no window appeared";
    EXPECT_FALSE(g.WaitShot([](const Picture& p) { return p.CountDistinct() > 8; }, 5000).Empty())
        << "no frame was drawn";
    return g;
  }

  std::string DataPath() const { return work_ / kDataFile; }

  // A replay just asked for plays in g's window: its caption says so within captionMs and it
  // reaches its first stage; a click then ends it and the game's own caption is back.
  void ExpectReplayEndedByAClick(Game& g, int captionMs);

  std::string screen_ = "1024x768";  // a test may choose another screen before SetUp
  TempDir work_, runtime_;
  XServer x_;
  std::vector<std::unique_ptr<Game>> games_;

  // A failed test leaves what its window last showed in the build folder, for a look.
  void TearDown() override {
    if (HasFailure()) SaveFailureShots();
    games_.clear();
    KeepReplays();
  }
  void SaveFailureShots();
  // With MIKIWAME_KEEP_REPLAYS set to a folder, the replays the program kept go there, named
  // after the test: how the checked-in recordings of real games are made (tests/golden/).
  void KeepReplays();
};

// Converts UTF-8 to code page 932, as the game keeps its texts.
std::string ToCp932(const std::string& utf8);

// Splits a file into lines that must each end with CR LF; sets ok false when one does not.
std::vector<std::string> CrLfLines(const std::string& bytes, bool& ok);
std::string JoinCrLf(const std::vector<std::string>& lines);

// The 29 lines of the file for the default ranking, music on, the window.
std::vector<std::string> DefaultFileLines();

}  // namespace e2e

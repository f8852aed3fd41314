// The world ranking from a real window: the service on this machine (SQLite in the test's
// folder), the client switched on from the command line, a game played through XTest at a
// person's pace, its result ranked by the service, and the world scene listing it and playing
// its replay.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "e2e/e2e_fixture.h"
#include "e2e/screen_player.h"
#include "platform/http.h"

namespace e2e {
namespace {

// A port nobody listens on now; the service takes it a moment later.
int FreePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

class WorldWindowTest : public RealWindowTest {
 protected:
  void SetUp() override {
#ifndef MIKIWAME_SERVER_EXE
    GTEST_SKIP() << "built without the service (MIKIWAME_SERVER=OFF)";
#else
    RealWindowTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    const int port = FreePort();
    ASSERT_NE(port, 0);
    base_ = "http://127.0.0.1:" + std::to_string(port);
    ASSERT_TRUE(server_.Start({MIKIWAME_SERVER_EXE, "--listen", "127.0.0.1:" + std::to_string(port),
                               "--db", work_ / "world.sqlite", "--rate-limit", "0"},
                              {}, work_.path()));
    ASSERT_TRUE(WaitUntil([&] { return Get("/v1/health").status == 200; }, 10000, 100))
        << "the service never answered";
#endif
  }
  void TearDown() override {
    RealWindowTest::TearDown();  // the games go before the service
    server_.Kill();
  }

  platform::HttpAnswer Get(const std::string& path) {
    platform::HttpRequest r;
    r.url = base_ + path;
    r.timeoutMs = 2000;
    return http_->Send(r);
  }

  // From the title: an easy game, `cleared` stages answered after a person's pause each, then
  // a miss; true once the name field shows.
  bool PlayToNameField(Game& g, int cleared) {
    Picture stage = StartEasyGame(g).firstStage;
    if (stage.Empty()) return false;
    for (int i = 0; i < cleared; ++i) {
      // The service refuses answers quicker than a person gives them.
      SleepMs(600);
      const int odd = FindOddCell(stage);
      if (odd < 0 || !ClickCell(g, odd)) return false;
      stage = WaitNextStage(g, stage, 5000);
      if (stage.Empty()) return false;
    }
    SleepMs(600);
    const int odd = FindOddCell(stage);
    if (odd < 0 || !ClickCell(g, odd == 0 ? 1 : 0)) return false;
    g.Move(300, 300);
    return !g.WaitShot([](const Picture& p) { return p.Count(kNameField, kLime) >= 3000; }, 10000)
                .Empty();
  }

  std::string base_;
  Child server_;
  std::unique_ptr<platform::HttpClient> http_ = platform::CreateCurlHttp();
};

TEST_F(WorldWindowTest, AGameOnAnIssuedSeedReachesTheServiceAndTheWorldScene) {
  // Switched on from the command line, which writes world.conf and leaves pekoto.dat alone.
  Child setter;
  ASSERT_TRUE(setter.Start({MIKIWAME_EXE, "--world", base_}, {}, work_.path()));
  ASSERT_EQ(setter.WaitExit(5000), std::optional<int>(0));
  EXPECT_NE(ReadFile(work_ / "world.conf").find("on=1"), std::string::npos);
  EXPECT_FALSE(FileExists(DataPath()));

  Game& g = LaunchShown();
  ASSERT_TRUE(PlayToNameField(g, 3)) << "the game never reached the name field";
  x_.Focus(g.window());
  x_.TypeText("tester");
  x_.PressKey("Return");

  // Sent in the background once the ranking shows; the service plays it and ranks it.
  nlohmann::json entries;
  ASSERT_TRUE(WaitUntil(
      [&] {
        auto a = Get("/v1/ranking/1?offset=0&limit=10");
        if (a.status != 200) return false;
        entries = nlohmann::json::parse(a.body, nullptr, false)["entries"];
        return entries.is_array() && !entries.empty();
      },
      20000, 200))
      << "the game never reached the service's ranking";
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["name"], "tester");
  EXPECT_EQ(entries[0]["stage"], "4");
  const int worldScore = entries[0]["score"].get<int>();

  // The world scene, from the title, lists it: one row, highlighted in yellow.
  g.Move(10, 10);
  x_.Click();  // the ranking after the game goes back to the title
  ASSERT_FALSE(
      g.WaitShot([](const Picture& p) { return p.Count(kHeadingCorner, kAqua) < 100; }, 8000)
          .Empty())
      << "the click did not go back to the title";
  x_.Focus(g.window());
  x_.PressKey("w");
  const Rect firstRow{30, 112, 580, 28};
  auto rowLit = [&](const Picture& p) { return p.Count(firstRow, Rgb{255, 255, 0}) >= 100; };
  EXPECT_FALSE(g.WaitShot(rowLit, 8000).Empty()) << "the world scene shows no highlighted row";

  // Return plays the entry's replay, fetched from the service, in the same window; a click
  // ends it and the world scene is back.
  x_.PressKey("Return");
  ExpectReplayEndedByAClick(g, 5000);
  EXPECT_FALSE(g.WaitShot(rowLit, 3000).Empty()) << "the world scene did not come back";
  x_.Focus(g.window());
  x_.PressKey("Escape");
  SleepMs(300);

  // The score the service computed is the one the game kept at home.
  g.Close();
  ASSERT_EQ(g.process().WaitExit(5000), std::optional<int>(0));
  bool crlf = false;
  const std::vector<std::string> lines = CrLfLines(ReadFile(DataPath()), crlf);
  ASSERT_EQ(lines.size(), 29u);
  int homeScore = -1;
  for (int r = 0; r < 3; ++r)
    if (lines[9 * r] == "tester") homeScore = std::stoi(lines[9 * r + 1]);
  EXPECT_EQ(worldScore, homeScore);
  EXPECT_EQ(ReadFile(work_ / "world-pending.json"), "{\"results\":[]}") << "nothing left to send";
  auto after = Get("/v1/ranking/1?offset=0&limit=10");
  EXPECT_EQ(nlohmann::json::parse(after.body, nullptr, false)["entries"].size(), 1u)
      << "the watched game was sent as another";
}

// The setup in the world scene, typed in the window: the address goes in with the keyboard's own
// text input and is kept in world.conf, and taking part is switched on there.
TEST_F(WorldWindowTest, TheSetupTypedInTheWindowIsKeptInWorldConf) {
  Game& g = LaunchShown();
  x_.Focus(g.window());
  x_.PressKey("w");
  x_.PressKey("s");
  auto arrowAt = [&](int y) {
    return [y](const Picture& p) { return p.Count(Rect{30, y, 140, 28}, Rgb{255, 255, 0}) >= 50; };
  };
  ASSERT_FALSE(g.WaitShot(arrowAt(112), 8000).Empty()) << "the setup never showed";
  x_.PressKey("Down");
  x_.PressKey("Return");
  const Rect field{20, 90, 600, 25};
  ASSERT_FALSE(
      g.WaitShot([&](const Picture& p) { return p.Count(field, kLime) >= 5000; }, 5000).Empty())
      << "the address field never opened";
  for (char c : base_) {
    if (c == ':') {
      x_.PressKey("Shift_L+semicolon");
    } else if (c == '/') {
      x_.PressKey("slash");
    } else if (c == '.') {
      x_.PressKey("period");
    } else {
      x_.TypeText(std::string(1, c));
    }
  }
  x_.PressKey("Return");
  ASSERT_FALSE(
      g.WaitShot([&](const Picture& p) { return p.Count(field, kLime) == 0; }, 5000).Empty())
      << "the address was not taken";
  x_.PressKey("Up");
  x_.PressKey("Return");
  ASSERT_TRUE(WaitUntil(
      [&] { return ReadFile(work_ / "world.conf").find("on=1") != std::string::npos; }, 5000, 50))
      << ReadFile(work_ / "world.conf");
  EXPECT_NE(ReadFile(work_ / "world.conf").find("address=" + base_ + "\n"), std::string::npos);
  g.Close();
  ASSERT_EQ(g.process().WaitExit(5000), std::optional<int>(0));
}

}  // namespace
}  // namespace e2e

// The world ranking on the desktop: its settings file, the desk that asks for seeds and sends
// finished games (against a table of answers), and its scene in the main form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/world/world_desk.h"
#include "app/world/world_settings.h"
#include "app/world_panel.h"
#include "game_support.h"
#include "platform/headless/files.h"
#include "platform/headless/http.h"
#include "platform/messages.h"

namespace {

using platform::Key;
using platform::Sjis;

// --- The settings file ------------------------------------------------------------------------

TEST(WorldSettings, ReadsItsOwnLinesAndKeepsAnythingElseAside) {
  // The bad rows leave the last three fields at off and empty, since a rejected file must yield
  // just those. The good rows name what Load must return.
  struct Case {
    const char* what;
    std::string bytes;
    bool good;
    bool on;
    std::string address;
    std::string nameUtf8;
  };
  // The settings after the long comment line are well formed, so the size alone must cause the
  // refusal: 5002 bytes of comment and 28 more make 5030.
  const std::string tooLong = "# " + std::string(5000, 'x') + "\non=1\naddress=https://a.org\n";
  // The name with nine kana takes two bytes each in code page 932, so 18 against the bound of 16.
  // The control character row is built from two literals because a hex escape runs on through hex
  // digits: "\x01b" would be the single byte 0x1b.
  const std::vector<Case> cases = {
      {"ours", "on=1\naddress=https://rank.example.org\nname=山田\n", true, true,
       "https://rank.example.org", "山田"},
      {"hand-edited: CR LF, comments, blanks",
       "# mine\r\n\r\non=0\r\naddress=http://127.0.0.1:8080\r\n", true, false,
       "http://127.0.0.1:8080", ""},
      {"an unknown key", "on=1\nserver=https://a.org\n", false, false, "", ""},
      {"on= not 0 or 1", "on=yes\naddress=https://a.org\n", false, false, "", ""},
      {"plain http to another machine", "on=1\naddress=http://example.org\n", false, false, "", ""},
      {"an address with a query", "on=1\naddress=https://a.org/?x=1\n", false, false, "", ""},
      {"a name over 16 bytes", "name=あいうえおかきくけ\n", false, false, "", ""},
      {"a name with a control character", std::string("name=a\x01") + "b\n", false, false, "", ""},
      {"a line without =", "on=1\njunk\n", false, false, "", ""},
      {"longer than the bound", tooLong, false, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new store for each row, so a copy set aside by one bad row can't be mistaken for that of
    // the next.
    platform::headless::MemoryFiles files;
    // A neighbouring file as witness: whatever Load does with world.conf, this one must come
    // through unchanged.
    files.Put("pekoto.dat", "kept");
    files.Put("world.conf", c.bytes);
    std::string why;
    const world::Settings s = world::SettingsFile(files).Load(&why);
    if (c.good) {
      EXPECT_EQ(why, "");
      EXPECT_EQ(s.on, c.on);
      EXPECT_EQ(s.address, c.address);
      EXPECT_EQ(s.name, Sjis(c.nameUtf8));
      EXPECT_EQ(files.Contents("world.conf.damaged"), "");
    } else {
      EXPECT_NE(why, "");
      EXPECT_FALSE(s.on) << "a damaged file never switches it on";
      EXPECT_EQ(s.address, "");
      EXPECT_EQ(files.Contents("world.conf.damaged"), c.bytes) << "kept aside as it was";
      EXPECT_EQ(files.Contents("world.conf"), c.bytes) << "not made worse";
    }
    EXPECT_EQ(files.Contents("pekoto.dat"), "kept");
  }
}

TEST(WorldSettings, SavedSettingsReadBackAndAMissingFileIsOff) {
  platform::headless::MemoryFiles files;
  world::SettingsFile file(files);
  std::string why;
  world::Settings s = file.Load(&why);
  EXPECT_FALSE(s.on);
  EXPECT_EQ(s.address, "");
  EXPECT_EQ(why, "");

  // The fields go in the order on, address, name. The name is five characters of two bytes, 10 in
  // code page 932, so it fits the 16 that Load allows.
  s = {true, "https://rank.example.org", Sjis("見極め名人")};
  ASSERT_TRUE(file.Save(s));
  const world::Settings back = file.Load(&why);
  EXPECT_EQ(why, "");
  EXPECT_TRUE(back.on);
  EXPECT_EQ(back.address, s.address);
  EXPECT_EQ(back.name, s.name);

  // A file that may not be replaced stays as it is, and the save says so.
  files.readOnly.insert(files.Path("world.conf"));
  const std::string before = files.Contents("world.conf");
  std::string error;
  // Changing the switch makes the new text differ from the stored one. Without this, a write that
  // slipped through would leave equal bytes and the last check would still pass.
  s.on = false;
  EXPECT_FALSE(file.Save(s, &error));
  EXPECT_NE(error, "");
  EXPECT_EQ(files.Contents("world.conf"), before);
}

// --- The desk, against a table of answers -------------------------------------------------------

const std::string kBase = "https://rank.example.org";
// Ids are 32 hex digits. The client refuses another form before sending, so a shorter id here
// would break the tests of sent games.
const std::string kId = "0123456789abcdef0123456789abcdef";
const std::string kResultUrl = kBase + "/v1/games/" + kId + "/result";

// The desk is declared last and so destroyed first, while the files, the http table and the clock
// value it was given still exist. A test that opens twice keeps all three, which is how a restart
// of the program is played.
class Desk : public ::testing::Test {
 protected:
  // An empty conf writes nothing, so the desk starts on whatever world.conf the store already
  // holds, or on none. The say callback is set before Start so that messages from the start itself
  // are collected too.
  void Open(const std::string& conf) {
    if (!conf.empty()) files.Put("world.conf", conf);
    desk = std::make_unique<world::Desk>(
        files, http, [this] { return now; }, false);
    desk->say = [this](const std::string& s) { said.push_back(s); };
    desk->Start();
  }
  // The same id is given out for whatever seed, so kResultUrl is the address of every game issued
  // in these tests.
  void Issue(std::uint32_t seed) {
    http.Answer("POST", kBase + "/v1/games", 201,
                "{\"id\":\"" + kId + "\",\"seed\":" + std::to_string(seed) + ",\"issued\":1}");
  }
  void Accept() { http.Answer("POST", kResultUrl, 200, R"({"score":1234,"stage":"5","rank":2})"); }
  // Counts attempts, not successes: a result that got no answer is in the request list as well.
  std::size_t Sent() {
    std::size_t n = 0;
    for (const auto& r : http.requests) n += r.url == kResultUrl;
    return n;
  }

  platform::headless::MemoryFiles files;
  platform::headless::TableHttp http;
  // The desk's clock reads this member at each call, so a test moves time on by adding seconds to
  // it.
  std::int64_t now = 1'000'000;
  std::vector<std::string> said;
  std::unique_ptr<world::Desk> desk;
};

TEST_F(Desk, OffItAsksNothingAndTheGamePlaysOnItsOwnNumbers) {
  for (const std::string conf : {"", "on=0\naddress=https://rank.example.org\n", "on=1\n"}) {
    SCOPED_TRACE(conf);
    http.requests.clear();
    Open(conf);
    // An answer stands ready, so an empty seed below comes from the desk not asking and not from a
    // service that failed.
    Issue(7);
    EXPECT_EQ(desk->SeedAtPress(1), std::nullopt);
    desk->Finished(1, 7, Sjis("名前"), "replay");
    desk->Show(1);
    // A missing address outranks the switch: the first and third conf have none and give
    // NoAddress, even though the third says on=1. The second has one and gives Off.
    EXPECT_TRUE(http.requests.empty());
    EXPECT_EQ(desk->View(1).state,
              conf.find("address") == std::string::npos ? WorldState::NoAddress : WorldState::Off);
  }
}

TEST_F(Desk, AnIssuedGameIsSentWithTheEnteredNameAndOthersStayHome) {
  Open("on=1\naddress=" + kBase + "\n");
  Issue(4242);
  Accept();
  ASSERT_EQ(desk->SeedAtPress(2), std::optional<std::uint32_t>(4242));
  EXPECT_EQ(http.requests.back().timeoutMs, world::Desk::kSeedTimeoutMs);
  desk->Finished(2, 4242, Sjis("山田"), "the replay");
  // Must hold before the body is read: it makes sure that a result was sent, so the last request
  // is that result and not the one for the seed.
  ASSERT_EQ(Sent(), 1u);
  const std::string body = http.requests.back().body;
  EXPECT_NE(body.find("\"name\":\"山田\""), std::string::npos) << body;
  // "the replay" is 10 bytes, three groups of three and one left over, hence 16 base64 characters
  // ending in two padding signs.
  EXPECT_NE(body.find("dGhlIHJlcGxheQ=="), std::string::npos) << "the replay in base64: " << body;
  // The file exists with an empty list, not merely absent: the queue was written, and nothing in
  // it is left to send once the service has taken the result.
  EXPECT_EQ(files.Contents("world-pending.json"), "{\"results\":[]}");

  // Not issued for this press (another seed, another difficulty, or asked before): not sent.
  for (auto [d, seed] : {std::pair{2, 1u}, std::pair{1, 4242u}}) {
    // Each round gets a fresh issue for difficulty 2 and seed 4242, then finishes with one of the
    // two wrong. The mismatch uses the issue up all the same, which is why the fully matching
    // finish after the loop isn't sent either.
    desk->SeedAtPress(2);
    desk->Finished(d, seed, Sjis("山田"), "the replay");
  }
  desk->Finished(2, 4242, Sjis("山田"), "the replay");  // its issue was used already
  EXPECT_EQ(Sent(), 1u);
}

TEST_F(Desk, AnUnrankedGameGoesUnderTheSettingsNameOrNotAtAll) {
  for (const std::string name : {"", "ななし"}) {
    SCOPED_TRACE(name);
    http.requests.clear();
    Open("on=1\naddress=" + kBase + "\nname=" + name + "\n");
    Issue(9);
    Accept();
    // Also shows that a "name=" line with nothing after it is accepted: a file judged damaged
    // would be off and would give no seed.
    ASSERT_TRUE(desk->SeedAtPress(1));
    // The empty entered name is what makes the desk fall back on the name from the settings.
    desk->Finished(1, 9, "", "r");
    if (name.empty()) {
      EXPECT_EQ(Sent(), 0u);
    } else {
      ASSERT_EQ(Sent(), 1u);
      EXPECT_NE(http.requests.back().body.find("ななし"), std::string::npos);
    }
  }
}

TEST_F(Desk, AResultTheServiceDidNotTakeIsKeptAndSentAfterTheNextGameOrAtStart) {
  Open("on=1\naddress=" + kBase + "\n");
  Issue(5);
  ASSERT_TRUE(desk->SeedAtPress(3));
  desk->Finished(3, 5, Sjis("山田"), "r");  // no answer to the result
  EXPECT_EQ(Sent(), 1u);
  EXPECT_NE(files.Contents("world-pending.json").find(kId), std::string::npos);

  // Next start, the service answers: sent and no longer kept.
  Accept();
  // An hour is well within the 24 hours a kept result lives, so it must be sent and not dropped as
  // too old.
  now += 3600;
  Open("");
  // One attempt failed before the restart and one succeeded at the start, with no new game played
  // in between.
  EXPECT_EQ(Sent(), 2u);
  EXPECT_EQ(files.Contents("world-pending.json"), "{\"results\":[]}");
}

// What became of each send stands in the world scene: the place, the service's reason for a
// refusal, a result kept for later, a game the service never issued.
TEST_F(Desk, EachSendsOutcomeIsShownInTheWorldScene) {
  struct Case {
    const char* what;
    int status;  // of the result's answer; 0: none
    const char* body;
    const char* shown;
  } cases[] = {
      {"sent", 200, R"({"score":1234,"stage":"5","rank":2})", "2 位 (1234 点)"},
      {"refused", 422, R"({"error":"replay does not verify"})", "replay does not verify"},
      {"kept", 0, "", "つながったときに送ります"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    files = {};
    http = {};
    Open("on=1\naddress=" + kBase + "\n");
    Issue(5);
    ASSERT_TRUE(desk->SeedAtPress(1));
    if (c.status) http.Answer("POST", kResultUrl, c.status, c.body);
    desk->Finished(1, 5, Sjis("山田"), "r");
    const std::string shown = desk->View(1).outcome;
    EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
  }
  http = {};
  Open("on=1\naddress=" + kBase + "\n");
  EXPECT_FALSE(desk->SeedAtPress(1));  // no answer: nothing issued
  EXPECT_NE(desk->View(1).outcome.find("送りません"), std::string::npos);
}

TEST_F(Desk, TheRankingIsShownOnceAskedAndSaysWhenTheServiceIsAway) {
  Open("on=1\naddress=" + kBase + "\n");
  // The table has no answer for the ranking yet, which the desk sees as a service that can't be
  // reached.
  desk->Show(1);
  EXPECT_EQ(desk->View(1).state, WorldState::Unreachable);
  http.Answer("GET", kBase + "/v1/ranking/1?offset=0&limit=10", 200,
              R"({"entries":[{"rank":1,"name":"山田","score":900,"stage":"4",)"
              R"("date":"2026-12-16T00:00:00Z","game":")" +
                  kId + R"("}]})");
  // No time has passed since the failure, yet this call must ask again: the waiting period applies
  // to a ranking that arrived, not to a failed request.
  desk->Show(1);
  const WorldView v = desk->View(1);
  ASSERT_EQ(v.state, WorldState::Shown);
  ASSERT_EQ(v.rows.size(), 1u);
  EXPECT_EQ(v.rows[0].name, Sjis("山田"));
  EXPECT_EQ(v.rows[0].score, 900);
  EXPECT_EQ(v.rows[0].game, kId);
  // Shown a moment ago: not asked again until it is old.
  const std::size_t asked = http.requests.size();
  desk->Show(1);
  EXPECT_EQ(http.requests.size(), asked);
  // Exactly kFreshS after the answer counts as old already; the bound belongs to the stale side.
  now += world::Desk::kFreshS;
  desk->Show(1);
  EXPECT_EQ(http.requests.size(), asked + 1);
}

// Entries of a board page: `count` others' games from place `first`, the player's own at
// `ownAt` (0: none).
std::string Page(int first, int count, int ownAt = 0, const std::string& own = "") {
  std::string entries;
  for (int i = 0; i < count; ++i) {
    const int rank = first + i;
    char game[33];
    std::snprintf(game, sizeof game, "%032x", rank);
    if (!entries.empty()) entries += ",";
    entries += R"({"rank":)" + std::to_string(rank) + R"(,"name":"x","score":)" +
               std::to_string(100000 - rank) + R"(,"stage":"4","date":"2027-01-02T00:00:00Z",)" +
               R"("game":")" + (rank == ownAt ? own : std::string(game)) + R"("})";
  }
  return R"({"entries":[)" + entries + "]}";
}

// A service from before the boards by period answers every period with all time: the desk
// asks first whether it keeps them, and says so instead of showing the wrong board.
TEST_F(Desk, AnOlderServiceShowsItsAllTimeBoardsOnly) {
  Open("on=1\naddress=" + kBase + "\n");
  http.Answer("GET", kBase + "/v1/daily", 404, R"({"error":"no such path"})");
  http.Answer("GET", kBase + "/v1/ranking/1?offset=0&limit=10", 200, Page(1, 1));
  for (const auto& [board, period] : {std::pair{1, WorldPeriod::Day},
                                      {1, WorldPeriod::Week},
                                      {kWorldDailyBoard, WorldPeriod::All}}) {
    desk->Show(board, period);
    EXPECT_EQ(desk->View(board, period).state, WorldState::Older);
  }
  desk->Show(1);
  EXPECT_EQ(desk->View(1).rows.size(), 1u);
  // Asked once, and no period on the old board's request.
  std::size_t days = 0;
  for (const auto& r : http.requests) {
    days += r.url == kBase + "/v1/daily";
    EXPECT_EQ(r.url.find("period"), std::string::npos) << r.url;
  }
  EXPECT_EQ(days, 1u);
}

// The player's games are known from what was sent (world-sent.tsv): marked in the rows, or
// their best place looked for further down the board and said under the heading.
TEST_F(Desk, ThePlayersOwnPlaceIsMarkedOrFoundBelowTheRows) {
  const std::string own = "00000000000000000000000000000abc";
  const std::string day = kBase + "/v1/ranking/daily?offset=";
  now = learn::DayStart(20) + 3600;
  files.Put("world-sent.tsv", own + "\t10\t" + std::to_string(now - 60) + "\n");
  Open("on=1\naddress=" + kBase + "\n");
  http.Answer("GET", kBase + "/v1/daily", 200, R"({"number":20,"date":"2027-01-20"})");
  struct Case {
    const char* what;
    int ownAt;          // the place the service has it at
    std::string place;  // said under the heading
  } cases[] = {
      {"in the rows", 3, ""},
      {"on the second page", 150, platform::messages::WorldOwnPlace(150, 100000 - 150)},
      {"past the pages read", 0, platform::messages::WorldOwnBeyond(world::Desk::kOwnPlaceDepth)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    http.Answer("GET", day + "0&limit=10&period=day", 200, Page(1, 10, c.ownAt, own));
    for (int first = 11; first < world::Desk::kOwnPlaceDepth; first += 100)
      http.Answer(
          "GET",
          day + std::to_string(first - 1) +
              "&limit=" + std::to_string(std::min(100, world::Desk::kOwnPlaceDepth - first + 1)) +
              "&period=day",
          200, Page(first, std::min(100, world::Desk::kOwnPlaceDepth - first + 1), c.ownAt, own));
    now += world::Desk::kFreshS;
    desk->Show(kWorldDailyBoard, WorldPeriod::Day);
    const WorldView v = desk->View(kWorldDailyBoard, WorldPeriod::Day);
    ASSERT_EQ(v.state, WorldState::Shown);
    ASSERT_EQ(v.rows.size(), 10u);
    for (const WorldRow& r : v.rows) EXPECT_EQ(r.own, r.rank == c.ownAt) << r.rank;
    EXPECT_EQ(v.place, c.place);
  }
  // Sent yesterday: not the player's on today's board, so nothing is looked for.
  now += 24 * 3600;
  const std::size_t asked = http.requests.size();
  http.Answer("GET", day + "0&limit=10&period=day", 200, Page(1, 10));
  desk->Show(kWorldDailyBoard, WorldPeriod::Day);
  EXPECT_EQ(desk->View(kWorldDailyBoard, WorldPeriod::Day).place, "");
  EXPECT_EQ(http.requests.size(), asked + 1);
}

// A day's game asks the service for today's daily game only on its own day, and is sent only
// when the service's seed is the game's own.
TEST_F(Desk, ADaysGameIsSentOnlyOnTheServicesSameDay) {
  const std::int32_t today = 20;
  now = learn::DayStart(today) + 3600;
  const auto issueDaily = [&](std::int32_t day) {
    http.Answer("POST", kBase + "/v1/games", 201,
                R"({"id":")" + kId + R"(","seed":)" + std::to_string(learn::DailySeed(day)) +
                    R"(,"daily":)" + std::to_string(day) + "}");
  };
  struct Case {
    const char* what;
    std::int32_t gameDay;
    std::int32_t serviceDay;  // 0: the service keeps no daily set (400)
    std::size_t issues, sends;
    std::string shown;  // in the world scene
  } cases[] = {
      {"today", today, today, 1, 1, platform::messages::WorldSent(2, 1234)},
      {"an archive day", today - 1, today, 0, 0, ""},
      {"the service on another day", today, today + 1, 1, 0, platform::messages::WorldOtherDay()},
      {"an older service", today, 0, 1, 0, platform::messages::WorldNotIssued()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    files = {};
    http = {};
    Open("on=1\nname=x\naddress=" + kBase + "\n");
    if (c.serviceDay)
      issueDaily(c.serviceDay);
    else
      http.Answer("POST", kBase + "/v1/games", 400, R"({"error":"difficulty must be 1, 2 or 3"})");
    Accept();
    desk->DailyAtPress(learn::DailySeed(c.gameDay));
    desk->Finished(kWorldDailyBoard, learn::DailySeed(c.gameDay), "", "r");
    std::size_t issues = 0;
    for (const auto& r : http.requests) {
      if (r.url != kBase + "/v1/games") continue;
      ++issues;
      EXPECT_EQ(r.body, R"({"daily":true})");
    }
    EXPECT_EQ(issues, c.issues);
    EXPECT_EQ(Sent(), c.sends);
    EXPECT_EQ(desk->View(kWorldDailyBoard).outcome, c.shown);
    // What was sent is the player's for the boards.
    EXPECT_EQ(files.Contents("world-sent.tsv").find(kId + "\t10\t") == 0, c.sends == 1u);
  }
}

TEST_F(Desk, TheSwitchIsKeptInTheFileAndNeedsAnAddress) {
  Open("on=1\naddress=" + kBase + "\n");
  desk->Toggle();
  EXPECT_EQ(desk->View(1).state, WorldState::Off);
  EXPECT_NE(files.Contents("world.conf").find("on=0\n"), std::string::npos);
  desk->Toggle();
  EXPECT_NE(files.Contents("world.conf").find("on=1\n"), std::string::npos);

  // Wipes the saved settings, so the next desk starts with no file and thus no address.
  files.files.clear();
  Open("");
  desk->Toggle();
  EXPECT_EQ(desk->View(1).state, WorldState::NoAddress);
  // The refused switch must not leave a file behind: Toggle saves nothing when there is no address
  // to go with it.
  EXPECT_FALSE(files.Exists("world.conf"));
}

// --- The scene ----------------------------------------------------------------------------------

class FakePanel : public WorldPanel {
 public:
  WorldView view;
  std::vector<int> shown;
  std::vector<std::string> watched;
  int toggles = 0;
  std::vector<WorldPeriod> periods;  // of each Show
  void Show(int board, WorldPeriod period) override {
    shown.push_back(board);
    periods.push_back(period);
  }
  WorldView View(int, WorldPeriod) override { return view; }
  void Toggle() override { ++toggles; }
  std::string Watch(const std::string& game) override {
    watched.push_back(game);
    return "";
  }
  WorldSetup Setup() override { return setup; }
  std::string Change(const WorldSetup& s) override {
    setup = s;
    return "";
  }
  WorldSetup setup;
};

class WorldScene : public GameFixture {
 protected:
  // The base fixture comes first because it provides the os and form used here. A frame is run on
  // the title so that the first key press meets a scene already in place.
  void SetUp() override {
    GameFixture::SetUp();
    os->CursorAway();
    form->scene = Scene::Title;
    Frame();
    SetWorldPanel(&panel);
  }
  // The panel is a member of this fixture, so the pointer to it is cleared before it dies; the
  // next test would otherwise start with a dangling one.
  void TearDown() override {
    SetWorldPanel(nullptr);
    GameFixture::TearDown();
  }
  // A key takes effect when a frame runs, so each press is followed by one and the caller can
  // check the result at once.
  void Press(Key k) {
    os->PressKey(k, os->now);
    Frame();
  }
  FakePanel panel;
};

TEST_F(WorldScene, WOnTheTitleOpensItAndEscGoesBack) {
  Press(Key::W);
  ASSERT_EQ(form->scene, Scene::World);
  // Opening the scene asks for difficulty 1 straight away, without a further key.
  EXPECT_EQ(panel.shown, std::vector<int>{1});
  Press(Key::Escape);
  EXPECT_EQ(form->scene, Scene::Title);

  // Without a panel (the browser), W on the title does nothing.
  SetWorldPanel(nullptr);
  Press(Key::W);
  EXPECT_EQ(form->scene, Scene::Title);
}

TEST_F(WorldScene, KeysChooseTheDifficultyAndTheEntryToWatch) {
  for (int i = 0; i < 3; ++i)
    panel.view.rows.push_back({i + 1, Sjis("名"), 100 - i, "3", std::string(32, 'a' + i)});
  panel.view.state = WorldState::Shown;
  Press(Key::W);
  struct Step {
    Key key;
    int board;
    WorldPeriod period;
    int selected;
  };
  constexpr int kDaily = kWorldDailyBoard;
  constexpr WorldPeriod kAll = WorldPeriod::All, kDay = WorldPeriod::Day, kWeek = WorldPeriod::Week;
  // Left/Right step through the difficulties and the day's set; P through the periods, which
  // stay with another board.
  const Step steps[] = {
      {Key::Right, 2, kAll, 0},  {Key::Right, 3, kAll, 0},     {Key::Right, kDaily, kAll, 0},
      {Key::Right, 1, kAll, 0},  {Key::Left, kDaily, kAll, 0}, {Key::Left, 3, kAll, 0},
      {Key::P, 3, kDay, 0},      {Key::Digit2, 2, kDay, 0},    {Key::Down, 2, kDay, 1},
      {Key::P, 2, kWeek, 0},     {Key::Down, 2, kWeek, 1},     {Key::Down, 2, kWeek, 2},
      {Key::Down, 2, kWeek, 0},  {Key::Up, 2, kWeek, 2},       {Key::D, kDaily, kWeek, 0},
      {Key::P, kDaily, kAll, 0}, {Key::Digit1, 1, kAll, 0},    {Key::Up, 1, kAll, 2},
  };
  for (const Step& s : steps) {
    Press(s.key);
    EXPECT_EQ(form->world.difficulty, s.board);
    EXPECT_EQ(form->world.period, s.period);
    EXPECT_EQ(form->world.selected, s.selected);
    // Each board and period is asked for as it is chosen.
    EXPECT_EQ(panel.shown.back(), form->world.difficulty);
    EXPECT_EQ(panel.periods.back(), form->world.period);
  }
  Press(Key::Return);
  EXPECT_EQ(panel.watched, std::vector<std::string>{std::string(32, 'c')});
  EXPECT_EQ(form->scene, Scene::World);
  Press(Key::W);
  EXPECT_EQ(panel.toggles, 1);

  // Nothing to watch while the ranking is not shown.
  panel.view = {};
  Press(Key::Return);
  EXPECT_EQ(panel.watched.size(), 1u);
}

TEST_F(WorldScene, DrawsItsHeadingAndEachStateDifferently) {
  Press(Key::W);
  std::vector<std::vector<bool>> seen;
  // The last two: the same row, then the player's own with its place said below the rows.
  for (WorldState s :
       {WorldState::Off, WorldState::NoAddress, WorldState::Connecting, WorldState::Unreachable,
        WorldState::Older, WorldState::Shown, WorldState::Shown}) {
    panel.view.state = s;
    if (s == WorldState::Shown && panel.view.rows.empty()) {
      panel.view.rows = {{1, Sjis("山田"), 900, "4", kId}};
    } else if (s == WorldState::Shown) {
      panel.view.rows[0].own = true;
      panel.view.place = platform::messages::WorldOwnPlace(57, 400);
    }
    // Over black, so only the scene's own texts show.
    platform::TCanvas& c = form->backBuffer->Canvas();
    c.Brush.Style = platform::bsSolid;
    c.Brush.Color = platform::clBlack;
    c.FillRect({0, 0, 640, 480});
    form->DrawWorld();
    int aqua = 0;
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 400; ++x) aqua += Pixel(x, y) == platform::clAqua;
    EXPECT_GT(aqua, 200) << "the heading in the game's aqua";
    std::vector<bool> ink;
    int inked = 0;
    for (int y = 60; y < 150; ++y)
      for (int x = 0; x < 640; ++x) {
        ink.push_back(Pixel(x, y) != platform::clBlack);
        inked += ink.back();
      }
    EXPECT_GT(inked, 100) << "the state is written under the heading";
    for (const auto& before : seen) EXPECT_NE(ink, before) << "two states look the same";
    seen.push_back(ink);
  }
}

}  // namespace

// A pad alone: Y on the title opens the world ranking, A watches the chosen entry, B goes back;
// on a ranking page X, Y and RB ask for the replays of places 1, 2 and 3.
TEST_F(WorldScene, APadReachesTheWorldRankingAndTheKeptReplays) {
  panel.view.rows.push_back({1, Sjis("名"), 100, "3", std::string(32, 'a')});
  panel.view.state = WorldState::Shown;
  auto pad = [&](platform::PadButton b) {
    os->PadPress(b, os->now, 20);
    for (int i = 0; i < 4; ++i) Frame();
  };
  os->PlugPad(os->now);
  Frame();
  pad(platform::PadButton::Y);
  ASSERT_EQ(form->scene, Scene::World);
  pad(platform::PadButton::A);
  EXPECT_EQ(panel.watched, std::vector<std::string>{std::string(32, 'a')});
  pad(platform::PadButton::X);
  EXPECT_EQ(panel.toggles, 1);
  pad(platform::PadButton::Start);
  EXPECT_EQ(form->world.period, WorldPeriod::Day);
  pad(platform::PadButton::B);
  EXPECT_EQ(form->scene, Scene::Title);

  std::vector<std::pair<int, int>> asked;
  SetReplayWatcher([&](int difficulty, int place, std::int32_t) {
    asked.push_back({difficulty, place});
    return std::string();
  });
  form->scene = SettingsRankingOf(2);
  Frame();
  for (platform::PadButton b :
       {platform::PadButton::X, platform::PadButton::Y, platform::PadButton::RightShoulder})
    pad(b);
  SetReplayWatcher(nullptr);
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{2, 1}, {2, 2}, {2, 3}}));
  EXPECT_EQ(form->scene, SettingsRankingOf(2)) << "a pad button left the ranking page";
}

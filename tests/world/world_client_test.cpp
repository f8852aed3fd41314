// The world-ranking client: against the real service started on 127.0.0.1 (SQLite in a
// temporary folder, the test replay format), and against tables of answers for what a real
// service never sends.
#include "app/world/world_client.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "harness.h"
#include "platform/headless/files.h"
#include "platform/headless/http.h"
#include "platform/text.h"

namespace {

using mikiwame::server::testing::Play;
using mikiwame::server::testing::ReplayFor;
using world::Status;

// Thirty-two hex digits, the form the client accepts as a game id. It appears only in the tables
// of answers; games of the real service get their ids from NewGame.
const std::string kId(32, 'a');

// A result the service takes at once: no play time to wait for.
std::string QuickReplay(int difficulty, std::uint32_t seed, int score) {
  // The seed has to be the one issued with the game, since the replay carries its difficulty and
  // seed and the service refuses one that belongs to another game.
  return ReplayFor(difficulty, seed, Play{score, 5, false, 1, 300});
}

// GoogleTest builds the fixture anew for each test, so each starts its own service and can expect
// a ranking with only its own row in it. Members are initialised in the order they are declared:
// the server must come before base, which needs its port, and http and base before client.
class RealService : public ::testing::Test {
 protected:
  mikiwame::server::testing::ServerProcess server{
      mikiwame::server::testing::FreshTarget(mikiwame::server::testing::Backend::kSqlite)};
  std::unique_ptr<platform::HttpClient> http = platform::CreateCurlHttp();
  std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
  world::WorldClient client{*http, base};
};

// Follows one game through the whole exchange: the id and seed from NewGame go into the replay and
// the send, and the same id then finds the row in the ranking and the replay behind it.
TEST_F(RealService, AGameIsIssuedSentRankedAndWatched) {
  auto game = client.NewGame(2);
  ASSERT_TRUE(game.ok()) << game.error;
  const platform::AnsiString name = platform::Sjis("山田太郎");
  const std::string replay = QuickReplay(2, game.value.seed, 1200);
  auto sent = client.SendResult(game.value.id, name, replay);
  ASSERT_TRUE(sent.ok()) << sent.error;
  EXPECT_EQ(sent.value.score, 1200);
  EXPECT_EQ(sent.value.stage, "5");
  EXPECT_EQ(sent.value.rank, 1);

  // A second send of the same game answers the same outcome.
  auto again = client.SendResult(game.value.id, name, replay);
  ASSERT_TRUE(again.ok()) << again.error;
  // The rank stays 1, and the ranking below still has one row, so a client unsure whether its
  // first send arrived can repeat it without entering the game twice.
  EXPECT_EQ(again.value.rank, 1);

  auto ranking = client.Ranking(2, 0, 10);
  ASSERT_TRUE(ranking.ok()) << ranking.error;
  ASSERT_EQ(ranking.value.size(), 1u);
  EXPECT_EQ(ranking.value[0].name, name) << "the name comes back in the game's code page";
  EXPECT_EQ(ranking.value[0].game, game.value.id);
  EXPECT_EQ(ranking.value[0].score, 1200);
  auto watched = client.Replay(game.value.id);
  ASSERT_TRUE(watched.ok()) << watched.error;
  // The replay must come back byte for byte.
  EXPECT_EQ(watched.value, replay);

  // What the service refuses is not worth sending again.
  auto other = client.NewGame(1);
  ASSERT_TRUE(other.ok());
  // The replay was made for difficulty 2 and the first game's seed, but goes out under a game
  // issued for difficulty 1.
  auto wrong = client.SendResult(other.value.id, name, replay);
  EXPECT_EQ(wrong.status, Status::Refused);
  EXPECT_FALSE(wrong.error.empty());
  // No result was taken for this game, so there is no replay to fetch; that too is Refused and not
  // Offline.
  EXPECT_EQ(client.Replay(other.value.id).status, Status::Refused);
}

TEST_F(RealService, AResultKeptWhileTheServiceIsAwayIsSentWhenItAnswers) {
  platform::headless::MemoryFiles files;
  // Another file in the same store, checked at the end to show that the queue writes only its own.
  files.Put("pekoto.dat", "untouched");
  std::int64_t now = 1'000'000;
  // The clock is read through a reference, so moving now forward below is seen by the queue
  // already built.
  world::PendingResults pending(files, [&] { return now; });

  auto game = client.NewGame(1);
  ASSERT_TRUE(game.ok()) << game.error;
  const std::string replay = QuickReplay(1, game.value.seed, 700);
  // Nothing listens on the discard port.
  world::WorldClient away(*http, "http://127.0.0.1:9");
  auto failed = away.SendResult(game.value.id, "Rik", replay);
  // A refused connection has to count as Offline, not Refused: the first is worth keeping for
  // later, the second is not.
  ASSERT_EQ(failed.status, Status::Offline);
  ASSERT_TRUE(pending.Add(game.value.id, "Rik", replay, now));

  auto still = pending.SendAll(away);
  EXPECT_EQ(still.kept, 1u);
  EXPECT_EQ(pending.Count(), 1u);

  // One hour on, well inside the 24 hours a result may wait; past that SendAll would drop it
  // unsent.
  now += 3600;
  auto report = pending.SendAll(client);
  ASSERT_EQ(report.sent.size(), 1u);
  EXPECT_EQ(report.sent[0].score, 700);
  EXPECT_EQ(pending.Count(), 0u);
  EXPECT_EQ(files.Contents("pekoto.dat"), "untouched");
  auto ranking = client.Ranking(1, 0, 10);
  ASSERT_TRUE(ranking.ok());
  ASSERT_EQ(ranking.value.size(), 1u);
  EXPECT_EQ(ranking.value[0].name, "Rik");
}

TEST_F(RealService, AnswersAreBoundedInSizeAndTime) {
  platform::HttpRequest big;
  big.url = base + "/v1/ranking/1";
  // Fewer bytes than even an empty list needs: {"entries":[]} is 14. The request goes straight to
  // the HTTP client, and going over the limit gives status 0, as if no answer had come.
  big.maxAnswerBytes = 8;
  auto a = http->Send(big);
  EXPECT_EQ(a.status, 0);
  EXPECT_NE(a.error.find("larger"), std::string::npos) << a.error;

  // A listener that never answers: the request ends at its time limit.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // The port is left at 0, so the system picks a free one; getsockname reads it back below.
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // With listen the system completes the connection though nobody calls accept, so the request is
  // sent and then waits. Without it the connection would be refused at once and the time limit
  // would not be tested.
  ASSERT_EQ(listen(fd, 4), 0);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  world::WorldClient silent(*http, "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)));
  silent.timeoutMs = 300;
  auto r = silent.NewGame(1);
  // Closed only after NewGame has returned; closing sooner would end the request by a lost
  // connection and not by its time limit.
  close(fd);
  EXPECT_EQ(r.status, Status::Offline) << r.error;
}

TEST(WorldClient, AddressesItSendsTo) {
  platform::headless::TableHttp http;
  // Plain http is accepted for loopback hosts only, and the whole host must match:
  // 127.0.0.1.example.org begins like a loopback address but is another machine. A query, a space
  // or an empty host also makes a base unusable.
  const struct {
    const char* base;
    bool usable;
  } cases[] = {
      {"https://ranking.example.org", true},
      {"https://ranking.example.org:8443/", true},
      {"http://127.0.0.1:8080", true},
      {"http://localhost:8080", true},
      {"http://[::1]:8080", true},
      {"http://ranking.example.org", false},  // names and replays only over TLS
      {"http://127.0.0.1.example.org", false},
      {"ftp://ranking.example.org", false},
      {"https://", false},
      {"https://ranking.example.org/?x=1", false},
      {"https://ranking example.org", false},
  };
  for (const auto& c : cases) {
    world::WorldClient client(http, c.base);
    EXPECT_EQ(client.Usable(), c.usable) << c.base;
    if (!c.usable) {
      EXPECT_EQ(client.NewGame(1).status, Status::Refused) << c.base;
    }
  }
  EXPECT_TRUE(http.requests.empty()) << "a refused address is never asked";
  world::WorldClient client(http, "https://ranking.example.org/");
  // The table holds no answer for this, so the result is ignored; only the address asked matters.
  // The base's closing slash must not be doubled, and 3, 20, 10 become the board, the offset and
  // the limit.
  client.Ranking(3, 20, 10);
  ASSERT_EQ(http.requests.size(), 1u);
  EXPECT_EQ(http.requests[0].url, "https://ranking.example.org/v1/ranking/3?offset=20&limit=10");
  // An id that is not the service's never reaches a path.
  EXPECT_EQ(client.Replay("../../admin").status, Status::Refused);
  EXPECT_EQ(client.SendResult("../x", "a", "r").status, Status::Refused);
  // Still the one ranking request from above: both bad ids were refused before anything was sent.
  EXPECT_EQ(http.requests.size(), 1u);
}

TEST(WorldClient, AnswersNotAsTheServiceSendsAreBadAnswers) {
  const std::string url = "https://r.example.org";
  const std::string entry =
      R"({"rank":1,"name":"Rik","score":500,"stage":"5","date":"2026-12-16T10:00:00.000Z","game":")" +
      kId + R"("})";
  // Each row gives one body for NewGame and one for Ranking, and both must end in the same status.
  // The seed's edge is 32 bits unsigned: 4294967295 is the largest taken, 4294967296 must not wrap
  // to 0, nor -1 to 4294967295.
  const struct {
    const char* what;
    std::string newGame, ranking;
    Status status;
  } cases[] = {
      {"well formed", R"({"id":")" + kId + R"(","seed":4294967295})",
       R"({"entries":[)" + entry + "]}", Status::Ok},
      {"not JSON", "<html>", "<html>", Status::BadAnswer},
      {"id not hex", R"({"id":"../../etc/passwd/aaaaaaaaaaaaaaaaaaa","seed":1})", "{}",
       Status::BadAnswer},
      {"seed out of range", R"({"id":")" + kId + R"(","seed":4294967296})", R"({"entries":{}})",
       Status::BadAnswer},
      {"seed negative", R"({"id":")" + kId + R"(","seed":-1})", R"({"entries":[1]})",
       Status::BadAnswer},
  };
  for (const auto& c : cases) {
    platform::headless::TableHttp http;
    http.Answer("POST", url + "/v1/games", 201, c.newGame);
    // The query has to match what the client asks, character for character; otherwise the table
    // has no answer and the status would be that of a silent service.
    http.Answer("GET", url + "/v1/ranking/1?offset=0&limit=1", 200, c.ranking);
    world::WorldClient client(http, url);
    EXPECT_EQ(client.NewGame(1).status, c.status) << c.what;
    EXPECT_EQ(client.Ranking(1, 0, 1).status, c.status) << c.what;
  }

  // A daily game names its day; a day is a number the game knows.
  const struct {
    std::string answer;
    Status status;
  } daily[] = {
      {R"({"id":")" + kId + R"(","seed":7,"daily":2})", Status::Ok},
      {R"({"id":")" + kId + R"(","seed":7})", Status::BadAnswer},
      {R"({"id":")" + kId + R"(","seed":7,"daily":0})", Status::BadAnswer},
      {R"({"id":")" + kId + R"(","seed":7,"daily":"2"})", Status::BadAnswer},
  };
  for (const auto& d : daily) {
    platform::headless::TableHttp http;
    http.Answer("POST", url + "/v1/games", 201, d.answer);
    http.Answer("GET", url + "/v1/daily", 200, d.answer);
    world::WorldClient client(http, url);
    const auto issued = client.NewDailyGame();
    EXPECT_EQ(issued.status, d.status) << d.answer;
    if (issued.ok()) {
      EXPECT_EQ(issued.value.day, 2);
    }
    // Even the first row, good as an issued game, is a bad answer here: Today does not take its
    // number from the "daily" field.
    EXPECT_EQ(client.Today().status, Status::BadAnswer) << "no number in " << d.answer;
  }

  // Entries the game could not show as they are.
  auto with = [&](const std::string& field, const std::string& value) {
    nlohmann::json e = nlohmann::json::parse(entry);
    e[field] = nlohmann::json::parse(value);
    return nlohmann::json{{"entries", {e}}}.dump();
  };
  // Names are measured in code page 932 bytes, not characters: the first has 17, and the nine
  // kanji take 18. The score is one past the largest 32-bit signed integer.
  const std::string bad[] = {
      with("name", R"("seventeen bytes!!")"),
      with("name", R"("山田山田山田山田山")"),
      with("stage", R"("26")"),
      with("stage", R"("05")"),
      with("rank", "0"),
      with("game", R"("x")"),
      with("score", "2147483648"),
  };
  for (const std::string& body : bad) {
    platform::headless::TableHttp http;
    http.Answer("GET", url + "/v1/ranking/1?offset=0&limit=5", 200, body);
    world::WorldClient client(http, url);
    EXPECT_EQ(client.Ranking(1, 0, 5).status, Status::BadAnswer) << body;
  }
  // A name with no code page 932 form shows what it can.
  platform::headless::TableHttp http;
  http.Answer("GET", url + "/v1/ranking/1?offset=0&limit=5", 200, with("name", R"("A😀B")"));
  world::WorldClient client(http, url);
  auto r = client.Ranking(1, 0, 5);
  ASSERT_TRUE(r.ok()) << r.error;
  // The emoji becomes one question mark, not one for each of its four UTF-8 bytes, and the row is
  // still shown.
  EXPECT_EQ(r.value[0].name, "A?B");
}

TEST(PendingResults, EachAnswerDecidesWhetherAResultIsKept) {
  const std::string url = "https://r.example.org";
  // A result leaves the queue when the service has taken it or has refused it for good. 429, 503
  // and silence say nothing about the result itself, so it stays for another try.
  const struct {
    int status;  // 0: no answer
    std::size_t sent, dropped, kept;
  } cases[] = {
      {200, 1, 0, 0}, {400, 0, 1, 0}, {404, 0, 1, 0}, {410, 0, 1, 0},
      {422, 0, 1, 0}, {429, 0, 0, 1}, {503, 0, 0, 1}, {0, 0, 0, 1},
  };
  for (const auto& c : cases) {
    platform::headless::MemoryFiles files;
    platform::headless::TableHttp http;
    // For status 0 nothing is entered in the table, which then gives no answer.
    if (c.status)
      http.Answer("POST", url + "/v1/games/" + kId + "/result", c.status,
                  c.status == 200 ? R"({"score":5,"stage":"ALL","rank":9})" : R"({"error":"no"})");
    world::WorldClient client(http, url);
    // The clock stands at the moment the result is queued, so its age is 0 and only the answer
    // decides.
    world::PendingResults pending(files, [] { return 1000; });
    // The length is given because the data begins with a zero byte, at which a plain C string
    // would end.
    ASSERT_TRUE(pending.Add(kId, "a", std::string("\0\xff replay", 9), 1000));
    auto report = pending.SendAll(client);
    EXPECT_EQ(report.sent.size(), c.sent) << c.status;
    EXPECT_EQ(report.dropped, c.dropped) << c.status;
    EXPECT_EQ(report.kept, c.kept) << c.status;
    EXPECT_EQ(pending.Count(), c.kept) << c.status;
    ASSERT_EQ(http.requests.size(), 1u);
    auto body = nlohmann::json::parse(http.requests[0].body);
    // Base64 of the nine bytes: 00 ff 20 gives AP8g, "rep" gives cmVw and "lay" gives bGF5.
    // Neither the zero byte nor ff, which is not valid UTF-8, may be lost on the way through the
    // file and JSON.
    EXPECT_EQ(body["replay"], "AP8gcmVwbGF5") << "the replay's bytes are sent unchanged";
  }
}

// The ids of the games sent, newest last and each once, within the bound; a file that is not
// of those lines is kept aside and the list starts again.
TEST(SentGames, KeepsEachGameOnceWithinTheBound) {
  platform::headless::MemoryFiles files;
  world::SentGames sent(files);
  auto id = [](int i) {
    // Room for 32 hex digits and the closing zero.
    char text[33];
    std::snprintf(text, sizeof text, "%032x", i);
    return std::string(text);
  };
  ASSERT_TRUE(sent.Add({{id(1), 1, 100}, {id(2), kWorldDailyBoard, 200}}));
  ASSERT_TRUE(sent.Add({{id(1), 1, 300}}));
  auto games = sent.Load();
  ASSERT_EQ(games.size(), 2u);
  // Adding id(1) again moved it behind id(2) and replaced its time of 100 with 300.
  EXPECT_EQ(games[0].id, id(2));
  EXPECT_EQ(games[0].board, kWorldDailyBoard);
  EXPECT_EQ(games[1].sentAt, 300);
  std::vector<world::SentGames::Game> many;
  // With the two already held this makes 602 games, more than the bound, so the oldest must go and
  // the last one added, 1000 + 599, must remain.
  for (int i = 0; i < 600; ++i) many.push_back({id(1000 + i), 2, i});
  ASSERT_TRUE(sent.Add(many));
  games = sent.Load();
  ASSERT_EQ(games.size(), world::SentGames::kMaxGames);
  EXPECT_EQ(games.back().id, id(1599));

  // One line names board 4, one lacks a field and one has an id of the wrong form; a single such
  // line is enough to set the whole file aside.
  for (const std::string& bad : {id(1) + "\t4\t1\n", id(1) + "\t1\n", std::string("x\t1\t1\n")}) {
    files.Put(world::SentGames::kFileName, bad);
    EXPECT_TRUE(sent.Load().empty()) << bad;
    EXPECT_EQ(files.Contents(std::string(world::SentGames::kFileName) + ".damaged"), bad);
  }
}

TEST(PendingResults, QueueRules) {
  const std::string url = "https://r.example.org";
  platform::headless::MemoryFiles files;
  // No answers are entered, so anything sent meets silence and stays in the queue.
  platform::headless::TableHttp http;
  std::int64_t now = 1'000'000;
  world::PendingResults pending(files, [&] { return now; });
  world::WorldClient client(http, url);
  auto id = [](int i) { return std::string(31, 'b') + "0123456789abcdef"[i]; };

  // Past its day, a result goes without being sent.
  ASSERT_TRUE(pending.Add(id(0), "old", "r", now - 24 * 3600 - 1));
  // Exactly 24 hours old is still kept; the one above is a second older and is dropped.
  ASSERT_TRUE(pending.Add(id(1), "new", "r", now - 24 * 3600));
  auto report = pending.SendAll(client);
  EXPECT_EQ(report.dropped, 1u);
  EXPECT_EQ(report.kept, 1u);
  ASSERT_EQ(http.requests.size(), 1u) << "sending stops at the first result with no answer";
  // The request was for the newer result, so the expired one was dropped without being sent.
  EXPECT_NE(http.requests[0].url.find(id(1)), std::string::npos);

  // The same game twice is kept once, the latest name winning; the oldest go past the bound.
  ASSERT_TRUE(pending.Add(id(1), "newer", "r", now));
  EXPECT_EQ(pending.Count(), 1u);
  // The suffixes 10 to 49 keep each id at 32 characters, all hex digits. With the one already
  // queued that would be 41 results.
  for (int i = 0; i < 40; ++i)
    pending.Add(std::string(30, 'c') + std::to_string(10 + i), "n", "r", now);
  EXPECT_EQ(pending.Count(), world::PendingResults::kMaxResults);

  // A damaged file is set aside as it was, and the queue starts again.
  files.Put(world::PendingResults::kFileName, "{\"results\": [tru");
  // Count reads the file, so the damage is found and the file set aside here, before anything is
  // added.
  EXPECT_EQ(pending.Count(), 0u);
  EXPECT_EQ(files.Contents(std::string(world::PendingResults::kFileName) + ".damaged"),
            "{\"results\": [tru");
  ASSERT_TRUE(pending.Add(id(2), "x", "r", now));
  EXPECT_EQ(pending.Count(), 1u);

  // A disk that takes nothing is reported.
  files.refuseWrites = "disk full";
  std::string error;
  // The caller learns both that the result was not stored and why, in the words of the file store.
  EXPECT_FALSE(pending.Add(id(3), "y", "r", now, &error));
  EXPECT_EQ(error, "disk full");
  EXPECT_FALSE(pending.Add("not an id", "y", "r", now, &error));
}

}  // namespace

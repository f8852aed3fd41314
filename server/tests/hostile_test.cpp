// Requests meant to cheat or to harm: each gets its expected answer and stores nothing it
// should not.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "harness.h"
#include "server/text.h"

namespace mikiwame::server::testing {
namespace {

namespace fs = std::filesystem;

class Hostile : public ::testing::TestWithParam<Backend> {};

TEST_P(Hostile, CheatsAndBadRequestsAreRefusedAndStoreNothing) {
  LocalServer s(GetParam());
  auto post = [&](const std::string& path, const std::string& body) {
    return Call(s.Client(), "POST", path, body);
  };
  auto result = [&](const std::string& id, const std::string& body) {
    return post("/v1/games/" + id + "/result", body);
  };
  // One game already ranked, whose replay and seed the cheats reuse.
  auto [first_id, first_seed] = s.Issue(1);
  const std::string first_replay = ReplayFor(1, first_seed, {800, 8});
  s.Advance(3000);
  ASSERT_EQ(result(first_id, ResultBody("first", first_replay)).status, 200);

  // A fresh game, played long enough ago for its replay.
  auto fresh = [&](int d = 1) {
    auto g = s.Issue(d);
    s.Advance(3000);
    return g;
  };

  struct Case {
    const char* what;
    std::function<Reply()> act;
    int status;
    int ranked;  // rows the request may add
    std::function<void(const Reply&)> check = nullptr;
  };
  const Case cases[] = {
      {"a forged score beside the replay",
       [&] {
         auto [id, seed] = fresh();
         auto body = nlohmann::json::parse(ResultBody("forger", ReplayFor(1, seed, {300, 3})));
         body["score"] = 9999990;
         body["rank"] = 1;
         return result(id, body.dump());
       },
       200, 1, [](const Reply& r) { EXPECT_EQ(r.json["score"], 300); }},
      {"an edited replay",
       [&] {
         auto [id, seed] = fresh();
         std::string replay = ReplayFor(1, seed, {300, 3});
         replay.replace(replay.find("score=300"), 9, "score=990");
         return result(id, ResultBody("editor", replay));
       },
       422, 0},
      {"another game's replay",
       [&] { return result(fresh().first, ResultBody("copycat", first_replay)); }, 422, 0},
      {"a replay played on a reused seed",
       [&] { return result(fresh().first, ResultBody("reuse", ReplayFor(1, first_seed))); }, 422,
       0},
      {"a replay of another difficulty",
       [&] {
         auto [id, seed] = fresh(2);
         return result(id, ResultBody("wrong d", ReplayFor(3, seed)));
       },
       422, 0},
      {"a result after the deadline",
       [&] {
         auto [id, seed] = s.Issue(1);
         s.Advance(24LL * 3600 * 1000 + 1);
         return result(id, ResultBody("late", ReplayFor(1, seed)));
       },
       410, 0},
      {"a double submission with a better replay",
       [&] {
         return result(first_id, ResultBody("again", ReplayFor(1, first_seed, {2000, 20})));
       },
       200, 0,
       [](const Reply& r) {
         EXPECT_EQ(r.json["score"], 800);
         EXPECT_EQ(r.json["stage"], "8");
       }},
      {"a body over the limit", [&] { return result(fresh().first, std::string(200 * 1024, '{')); },
       413, 0},
      {"a replay over 64 KiB inside the body limit",
       [&] { return result(fresh().first, ResultBody("big", std::string(64 * 1024 + 1, 'x'))); },
       400, 0},
      {"a replay that is not base64",
       [&] { return result(fresh().first, R"({"name":"a","replay":"not base64!"})"); }, 400, 0},
      {"malformed JSON", [&] { return result(fresh().first, R"({"name":"a","replay":)"); }, 400, 0},
      {"a name that is not a string",
       [&] {
         auto [id, seed] = fresh();
         auto body = nlohmann::json::parse(ResultBody("x", ReplayFor(1, seed)));
         body["name"] = 7;
         return result(id, body.dump());
       },
       400, 0},
      {"a name with SQL in it, kept as text",
       [&] {
         auto [id, seed] = fresh();
         return result(id, ResultBody("';DROP TABLE g--", ReplayFor(1, seed, {100, 2})));
       },
       200, 1},
      {"a name with HTML in it, kept as text",
       [&] {
         auto [id, seed] = fresh();
         return result(id, ResultBody("<img src=x>", ReplayFor(1, seed, {90, 2})));
       },
       200, 1},
      {"a name of 17 bytes",
       [&] {
         auto [id, seed] = fresh();
         return result(id, ResultBody("ABCDEFGHIJKLMNOPQ", ReplayFor(1, seed)));
       },
       400, 0},
      {"a name of nine kanji (18 bytes)",
       [&] {
         auto [id, seed] = fresh();
         return result(id, ResultBody("山田太郎山田太郎山", ReplayFor(1, seed)));
       },
       400, 0},
      {"a name with a control character",
       [&] {
         auto [id, seed] = fresh();
         return result(id, ResultBody("a\tb", ReplayFor(1, seed)));
       },
       400, 0},
      {"a name code page 932 cannot hold",
       [&] {
         auto [id, seed] = fresh();
         return result(id, ResultBody("\xF0\x9F\x98\x80", ReplayFor(1, seed)));
       },
       400, 0},
      {"a game never issued",
       [&] { return result(std::string(32, 'e'), ResultBody("x", first_replay)); }, 404, 0},
      {"a game id that is no id",
       [&] { return result("1%20OR%201=1", ResultBody("x", first_replay)); }, 404, 0},
      {"an unknown difficulty",
       [&] {
         std::int64_t before = s.AllRows();
         Reply r = post("/v1/games", R"({"difficulty":4})");
         EXPECT_EQ(post("/v1/games", R"({"difficulty":"1"})").status, 400);
         EXPECT_EQ(post("/v1/games", R"({"difficulty":1.5})").status, 400);
         EXPECT_EQ(Call(s.Client(), "GET", "/v1/ranking/4").status, 404);
         EXPECT_EQ(Call(s.Client(), "GET", "/v1/ranking/1?limit=101").status, 400);
         EXPECT_EQ(Call(s.Client(), "GET", "/v1/ranking/1?offset=-1").status, 400);
         EXPECT_EQ(s.AllRows(), before);
         return r;
       },
       400, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::int64_t before = s.RankedRows();
    Reply r = c.act();
    EXPECT_EQ(r.status, c.status) << r.body;
    if (c.status != 200) {
      EXPECT_TRUE(r.json.is_object() && r.json.contains("error")) << r.body;
    }
    if (c.check) c.check(r);
    EXPECT_EQ(s.RankedRows(), before + c.ranked);
  }

  // The names with SQL and HTML in them come back exactly as sent, and nothing else changed.
  Reply ranking = Call(s.Client(), "GET", "/v1/ranking/1?limit=100");
  std::set<std::string> names;
  for (const auto& e : ranking.json["entries"]) names.insert(e["name"].get<std::string>());
  EXPECT_EQ(names, (std::set<std::string>{"first", "forger", "';DROP TABLE g--", "<img src=x>"}));
}

INSTANTIATE_TEST_SUITE_P(Db, Hostile, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         [](const auto& info) { return BackendName(info.param); });

// The site and the limits do not depend on the database: SQLite only.
TEST(HostileHttp, SitePathsStayInsideTheFolder) {
  fs::path root = fs::path(FreshTarget(Backend::kSqlite)).parent_path();
  fs::create_directories(root / "site/sub");
  std::ofstream(root / "secret.txt") << "SECRET";
  std::ofstream(root / "site/index.html") << "INDEX";
  std::ofstream(root / "site/sub/a.txt") << "A";
  std::ofstream(root / "site/.hidden") << "HIDDEN";
  fs::create_symlink(root / "secret.txt", root / "site/link.txt");
  HttpOptions o = LocalServer::Quiet();
  o.site = (root / "site").string();
  LocalServer s(Backend::kSqlite, o);

  const std::pair<const char*, int> cases[] = {
      {"/", 200},
      {"/sub/a.txt", 200},
      {"/../secret.txt", 400},
      {"/%2e%2e/secret.txt", 400},
      {"/sub/..%2f..%2fsecret.txt", 400},
      {"/sub/%2e%2e/%2e%2e/secret.txt", 400},
      {"/sub//a.txt", 400},
      {"/.hidden", 400},
      {"/link.txt", 404},
      {"/sub/a.txt%00.html", 400},
      {"/missing.js", 404},
  };
  for (const auto& [path, status] : cases) {
    SCOPED_TRACE(path);
    httplib::Result r = s.Client().Get(path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, status);
    EXPECT_EQ(r->body.find("SECRET"), std::string::npos);
    EXPECT_EQ(r->body.find("HIDDEN"), std::string::npos);
  }
}

TEST(HostileHttp, PrecompressedFilesAndCacheHeaders) {
  fs::path root = fs::path(FreshTarget(Backend::kSqlite)).parent_path();
  fs::create_directories(root / "site");
  std::ofstream(root / "site/game-0123456789.js") << "PLAIN";
  std::ofstream(root / "site/game-0123456789.js.br") << "BROTLI";
  std::ofstream(root / "site/game-0123456789.js.gz") << "GZIP";
  std::ofstream(root / "site/index.html") << "INDEX";
  HttpOptions o = LocalServer::Quiet();
  o.site = (root / "site").string();
  LocalServer s(Backend::kSqlite, o);
  struct Case {
    const char* path;
    const char* accept;
    const char* body;
    const char* encoding;
    const char* cache;
    const char* type;
  };
  const char* js = "text/javascript; charset=utf-8";
  const Case cases[] = {
      {"/game-0123456789.js", "gzip, deflate, br", "BROTLI", "br", "immutable", js},
      {"/game-0123456789.js", "gzip", "GZIP", "gzip", "immutable", js},
      {"/game-0123456789.js", "identity", "PLAIN", "", "immutable", js},
      {"/index.html", "gzip, br", "INDEX", "", "no-cache", "text/html; charset=utf-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.accept);
    httplib::Client cli("127.0.0.1", s.Port());
    cli.set_decompress(false);
    httplib::Result r = cli.Get(c.path, {{"Accept-Encoding", c.accept}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, c.body);
    EXPECT_EQ(r->get_header_value("Content-Encoding"), c.encoding);
    EXPECT_NE(r->get_header_value("Cache-Control").find(c.cache), std::string::npos);
    EXPECT_EQ(r->get_header_value("Content-Type"), c.type);
  }
}

TEST(HostileHttp, CrossOriginOnlyForConfiguredOrigins) {
  HttpOptions o = LocalServer::Quiet();
  o.cors_origins = {"https://play.example"};
  LocalServer s(Backend::kSqlite, o);
  struct Case {
    const char* method;
    const char* origin;
    int status;
    const char* allowed;
  };
  const Case cases[] = {
      {"GET", "https://play.example", 200, "https://play.example"},
      {"GET", "https://evil.example", 200, ""},
      {"OPTIONS", "https://play.example", 204, "https://play.example"},
      {"OPTIONS", "https://evil.example", 403, ""},
      {"GET", "", 200, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.origin);
    httplib::Headers h;
    if (*c.origin) h.emplace("Origin", c.origin);
    httplib::Result r = std::string(c.method) == "GET" ? s.Client().Get("/v1/ranking/1", h)
                                                       : s.Client().Options("/v1/games", h);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), c.allowed);
  }
}

TEST(HostileHttp, ABurstOverTheRateLimitIsRefusedWithRetryAfter) {
  HttpOptions o = LocalServer::Quiet();
  o.rate_per_second = 0.5;
  o.burst = 5;
  LocalServer s(Backend::kSqlite, o);
  std::int64_t before = s.AllRows();
  int ok = 0, refused = 0;
  for (int i = 0; i < 8; ++i) {
    Reply r = Call(s.Client(), "POST", "/v1/games", R"({"difficulty":1})");
    if (r.status == 201) ++ok;
    if (r.status == 429) {
      ++refused;
      EXPECT_GE(std::stoi(r.retry_after), 1);
      EXPECT_TRUE(r.json.contains("error"));
    }
  }
  EXPECT_EQ(ok, 5);
  EXPECT_EQ(refused, 3);
  EXPECT_EQ(s.AllRows(), before + 5);
}

TEST(RateLimiter, RefillsAtItsRateUpToTheBurst) {
  RateLimiter l(2, 3);
  auto t0 = std::chrono::steady_clock::now();
  using ms = std::chrono::milliseconds;
  const std::pair<int, int> steps[] = {
      // ms since start, expected answer (0: allowed, else seconds to wait)
      {0, 0},   {0, 0},     {0, 0},     {0, 1},     {499, 1},   {500, 0},
      {500, 1}, {10000, 0}, {10000, 0}, {10000, 0}, {10000, 1},
  };
  for (const auto& [at, want] : steps) EXPECT_EQ(l.Take("a", t0 + ms(at)), want) << at;
  EXPECT_EQ(l.Take("b", t0), 0) << "each address has its own bucket";
}

TEST(HostileHttp, ASlowClientIsCutOffAndOthersAreServed) {
  HttpOptions o = LocalServer::Quiet();
  o.timeout_seconds = 1;
  o.threads = 2;
  LocalServer s(Backend::kSqlite, o);
  std::vector<int> socks;
  for (int i = 0; i < 2; ++i) {  // as many as there are threads
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(s.Port()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    const char partial[] = "POST /v1/games HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{";
    ASSERT_GT(write(fd, partial, sizeof partial - 1), 0);
    socks.push_back(fd);
  }
  // Each slow connection is closed by the server (read gives 0 or an error) instead of
  // holding its thread.
  for (int fd : socks) {
    timeval tv{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buf[256];
    ssize_t n;
    std::string got;
    while ((n = read(fd, buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
    EXPECT_TRUE(n == 0 || errno == ECONNRESET) << "still open after 10 s";
    EXPECT_EQ(got.find("201"), std::string::npos);
    close(fd);
  }
  EXPECT_EQ(Call(s.Client(), "GET", "/v1/health").status, 200);
}

}  // namespace
}  // namespace mikiwame::server::testing

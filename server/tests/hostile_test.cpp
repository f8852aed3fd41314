// Requests meant to cheat or to harm: each gets its expected answer and stores nothing it
// should not.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "harness.h"
#include "server/text.h"

namespace mikiwame::server::testing {
namespace {

namespace fs = std::filesystem;

class Hostile : public ::testing::TestWithParam<Backend> {};

// Runs a table of requests against one server and compares, for each, the status and the number of
// ranked rows before and after. The cases share the clock and the first game, so their order
// counts: the deadline case moves the clock a day ahead for those after it.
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

  // `act` is called from the loop, not while the table is built, so that games are issued just
  // before they are used and the row counts belong to their own case.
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
         // Fields beside the replay must not count: the answer has to carry 300, the score read
         // from the replay.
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
         // The seed is right and only the difficulty differs, 3 against the 2 that was issued, so
         // a check of the seed alone would accept it.
         auto [id, seed] = fresh(2);
         return result(id, ResultBody("wrong d", ReplayFor(3, seed)));
       },
       422, 0},
      {"a result after the deadline",
       [&] {
         auto [id, seed] = s.Issue(1);
         // 24 hours is 86,400,000 ms; the extra millisecond puts the result just past the
         // deadline.
         s.Advance(24LL * 3600 * 1000 + 1);
         return result(id, ResultBody("late", ReplayFor(1, seed)));
       },
       410, 0},
      {"a double submission with a better replay",
       [&] {
         // The first game was ranked with 800 and more than a day has passed on the clock by now.
         // The better replay must neither be refused as late nor replace the stored outcome.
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
         // This name is 16 bytes long, one less than the name refused below for its length, so it
         // also shows that 16 is accepted.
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
         // Nine characters, 18 bytes in code page 932 and 27 in UTF-8: a limit of 16 counted in
         // characters would let it through.
         return result(id, ResultBody("山田太郎山田太郎山", ReplayFor(1, seed)));
       },
       400, 0},
      {"a name with a control character",
       [&] {
         auto [id, seed] = fresh();
         // dump() escapes the tab, so the body is valid JSON and the refusal has to come from the
         // check of the name.
         return result(id, ResultBody("a\tb", ReplayFor(1, seed)));
       },
       400, 0},
      {"a name code page 932 cannot hold",
       [&] {
         auto [id, seed] = fresh();
         // One character in four bytes of valid UTF-8, so building the JSON does not throw and the
         // refusal has to come from the server.
         return result(id, ResultBody("\xF0\x9F\x98\x80", ReplayFor(1, seed)));
       },
       400, 0},
      {"a game never issued",
       [&] { return result(std::string(32, 'e'), ResultBody("x", first_replay)); }, 404, 0},
      {"a game id that is no id",
       [&] { return result("1%20OR%201=1", ResultBody("x", first_replay)); }, 404, 0},
      {"an unknown difficulty",
       [&] {
         // Counts every row, because a game wrongly issued has no finish time and the ranked count
         // of the loop would miss it.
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
  // The first game and the three cases that added a row. "again" is missing because the second
  // submission changed nothing, name included.
  EXPECT_EQ(names, (std::set<std::string>{"first", "forger", "';DROP TABLE g--", "<img src=x>"}));
}

INSTANTIATE_TEST_SUITE_P(Db, Hostile, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         [](const auto& info) { return BackendName(info.param); });

// The site and the limits do not depend on the database: SQLite only.
TEST(HostileHttp, SitePathsStayInsideTheFolder) {
  // FreshTarget names a database file in a new folder; the parent is used here as scratch space
  // that is removed at exit. The server makes a target of its own.
  fs::path root = fs::path(FreshTarget(Backend::kSqlite)).parent_path();
  fs::create_directories(root / "site/sub");
  std::ofstream(root / "secret.txt") << "SECRET";
  std::ofstream(root / "site/index.html") << "INDEX";
  std::ofstream(root / "site/sub/a.txt") << "A";
  std::ofstream(root / "site/.hidden") << "HIDDEN";
  // The link has an ordinary name and its target lies outside the site, so it has to be caught by
  // where it leads, not by how the path is spelled.
  fs::create_symlink(root / "secret.txt", root / "site/link.txt");
  HttpOptions o = LocalServer::Quiet();
  o.site = (root / "site").string();
  LocalServer s(Backend::kSqlite, o);

  // secret.txt sits next to the site folder, so a path that escaped would find a real file. Paths
  // with dot segments, plain or percent-encoded, empty segments, hidden names or a NUL give 400; a
  // well-formed path with nothing to serve gives 404.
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

// Three copies with different contents stand for one script, so the body tells which copy was
// sent, and Content-Encoding must agree with it.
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
  // With both encodings accepted Brotli wins. The name with digits may be cached as immutable,
  // while index.html must be checked again; it has no compressed copies, so it goes out plain
  // although gzip and br are accepted.
  const Case cases[] = {
      {"/game-0123456789.js", "gzip, deflate, br", "BROTLI", "br", "immutable", js},
      {"/game-0123456789.js", "gzip", "GZIP", "gzip", "immutable", js},
      {"/game-0123456789.js", "identity", "PLAIN", "", "immutable", js},
      {"/index.html", "gzip, br", "INDEX", "", "no-cache", "text/html; charset=utf-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.accept);
    httplib::Client cli("127.0.0.1", s.Port());
    // Left on, the client could try to decode "BROTLI" or "GZIP", which are plain text.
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
  // A GET from a foreign origin still gets 200: the missing header is what makes a browser
  // withhold the answer. The preflight is refused outright, with 403.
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
    // httplib gives an empty string for a header that is absent, so "" in the table means it was
    // not sent.
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), c.allowed);
  }
}

TEST(HostileHttp, ABurstOverTheRateLimitIsRefusedWithRetryAfter) {
  HttpOptions o = LocalServer::Quiet();
  // Half a token a second and a burst of 5: of 8 quick requests five pass and three are refused,
  // as the next token takes 2 seconds. The test relies on the loop being faster than that.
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

// The times are passed in, so no sleeping is needed. With 2 tokens a second and room for 3, three
// calls at 0 empty the bucket; at 499 ms it holds 0.998 of a token and at 500 ms a whole one. By
// 10000 ms 19 have accrued but 3 are kept, so the fourth call there has to wait. Waits are rounded
// up: half a second is reported as 1.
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

// A client that speaks raw bytes, to send what no well-behaved library would.
class Raw {
 public:
  explicit Raw(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Raw() { close(fd_); }
  Raw(const Raw&) = delete;
  Raw& operator=(const Raw&) = delete;
  bool Connected() const { return connected_; }

  bool Send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      // send may take part of the bytes, hence the loop. MSG_NOSIGNAL makes a write to a closed
      // connection return an error where SIGPIPE would kill the test program.
      ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Waits up to `seconds` for bytes; false once the server has closed (or reset) its side.
  bool ReadSome(double seconds) {
    pollfd p{fd_, POLLIN, 0};
    // No bytes in time counts as still open, as does a failed poll; callers keep their own
    // deadline.
    if (poll(&p, 1, static_cast<int>(seconds * 1000)) <= 0) return true;
    char buf[16384];
    ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return false;
    in_.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  struct Answer {
    int status = 0;
    std::string head, body;
  };
  // The next whole answer (Content-Length framed), waiting up to `seconds` in all.
  std::optional<Answer> Next(double seconds = 20) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      std::size_t end = in_.find("\r\n\r\n");
      if (end != std::string::npos) {
        Answer a;
        // Keeps the line break after the last header, so that Header finds an end for that line
        // too.
        a.head = in_.substr(0, end + 2);
        a.status = std::atoi(a.head.c_str() + 9);
        std::size_t length = 0;
        std::size_t cl = Lower(a.head).find("\r\ncontent-length:");
        // Lower keeps the length, so an offset found in the lowered copy fits the original; 17 is
        // the length of the text searched for. Without the header the body is taken as empty.
        if (cl != std::string::npos) length = std::strtoull(a.head.c_str() + cl + 17, nullptr, 10);
        if (in_.size() >= end + 4 + length) {
          a.body = in_.substr(end + 4, length);
          // Removes this answer alone: with pipelining the start of the next one may already be in
          // the buffer.
          in_.erase(0, end + 4 + length);
          return a;
        }
      }
      if (!ReadSome(0.1)) {
        if (in_.find("\r\n\r\n") == std::string::npos) return std::nullopt;
        until = std::chrono::steady_clock::now();  // parse what came, then stop
      }
    }
    return std::nullopt;
  }

  // True once the server has closed the connection, waiting up to `seconds`.
  bool ClosedWithin(double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until)
      if (!ReadSome(0.1)) return true;
    return false;
  }
  const std::string& Received() const { return in_; }

  static std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }

 private:
  int fd_;
  bool connected_ = false;
  std::string in_;
};

// The value of a header, matched without regard to case, or an empty text if it is absent. The 3
// stands for the leading line break and the colon: for Content-Range, 13 characters long, the
// search for the value starts 16 after the match.
std::string Header(const std::string& head, const std::string& name) {
  std::string lower = Raw::Lower(head);
  std::size_t at = lower.find("\r\n" + Raw::Lower(name) + ":");
  if (at == std::string::npos) return "";
  std::size_t from = head.find_first_not_of(' ', at + name.size() + 3);
  return head.substr(from, head.find("\r\n", from) - from);
}

// Waits for the server's own count of open connections (it drops as it notices closes).
bool OpenConnectionsReach(LocalServer& s, int want) {
  // Up to 2000 rounds of 5 ms, about 10 seconds. The server learns of a close from its socket, so
  // reading the count once right after closing would be a race.
  for (int i = 0; i < 2000 && s.Http().OpenConnections() != want; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return s.Http().OpenConnections() == want;
}

const char kHealth[] = "GET /v1/health HTTP/1.1\r\nHost: x\r\n\r\n";

// 64 idle connections and 8 slow ones face a server of 2 threads. If a connection held a thread
// while waiting, the ordinary request in the middle would get no answer in its 5 seconds.
TEST(HostileHttp, IdleAndSlowClientsHoldNoThreadAndAreCutOffAtTheirDeadline) {
  HttpOptions o = LocalServer::Quiet();
  o.threads = 2;
  o.timeout_seconds = 1;
  o.idle_timeout_seconds = 30;  // longer than any wait below: idle clients stay
  o.connections_per_address = 1000;
  LocalServer s(Backend::kSqlite, o);
  // Many more idle kept-alive connections than threads, each after one answer.
  std::vector<std::unique_ptr<Raw>> idle;
  for (int i = 0; i < 64; ++i) {
    idle.push_back(std::make_unique<Raw>(s.Port()));
    ASSERT_TRUE(idle.back()->Send(kHealth));
    ASSERT_TRUE(idle.back()->Next());
  }
  // The slow ones: a byte of header or of body at a time, never finishing.
  struct Slow {
    const char* what;
    std::string start, drip;
  };
  // `start` leaves a request open and `drip` adds to it without ending it: no blank line after the
  // headers, far fewer than 100000 bytes of body, and no zero-size chunk.
  const Slow slows[] = {
      {"headers a line at a time", "GET /v1/health HTTP/1.1\r\nHost: x\r\n", "X-A: b\r\n"},
      {"a body a byte at a time",
       "POST /v1/games HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n{", " "},
      {"a chunked body a byte at a time",
       "POST /v1/games HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n", "1\r\n \r\n"},
  };
  for (const Slow& slow : slows) {
    SCOPED_TRACE(slow.what);
    std::vector<std::unique_ptr<Raw>> conns;
    for (int i = 0; i < 8; ++i) {
      conns.push_back(std::make_unique<Raw>(s.Port()));
      ASSERT_TRUE(conns.back()->Send(slow.start));
    }
    // Meanwhile everyone else is answered at once, on a connection of its own.
    httplib::Client cli("127.0.0.1", s.Port());
    cli.set_read_timeout(5, 0);
    EXPECT_EQ(Call(cli, "GET", "/v1/health").status, 200);
    // Dripping does not extend the deadline: each is closed, with nothing answered, long before
    // 30 s of dripping.
    for (int step = 0; step < 300 && !conns.empty(); ++step) {
      for (auto it = conns.begin(); it != conns.end();) {
        if (!(*it)->Send(slow.drip) || !(*it)->ReadSome(0.01)) {
          // 201 would mean that a game was issued from a body that did not end.
          EXPECT_EQ((*it)->Received().find("201"), std::string::npos);
          it = conns.erase(it);
        } else {
          ++it;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(conns.empty()) << conns.size() << " slow connections still open after 30 s";
  }
  // The idle ones were kept all along, and each still answers.
  for (auto& c : idle) {
    ASSERT_TRUE(c->Send(kHealth));
    auto a = c->Next();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->status, 200);
  }
}

TEST(HostileHttp, AnIdleKeptAliveConnectionIsClosedAfterItsShorterDeadline) {
  HttpOptions o = LocalServer::Quiet();
  // The opposite setting of the test before: the request deadline is 60 seconds, so a close within
  // 30 can be put down to the idle deadline.
  o.timeout_seconds = 60;
  o.idle_timeout_seconds = 1;
  LocalServer s(Backend::kSqlite, o);
  Raw c(s.Port());
  ASSERT_TRUE(c.Send(kHealth));
  ASSERT_TRUE(c.Next());
  EXPECT_TRUE(c.ClosedWithin(30));
  EXPECT_TRUE(OpenConnectionsReach(s, 0));
}

TEST(HostileHttp, BodiesOverTheLimitAreRefusedBeforeTheyAreRead) {
  HttpOptions o = LocalServer::Quiet();
  o.timeout_seconds = 60;  // any refusal below that waits for the deadline fails the test
  LocalServer s(Backend::kSqlite, o);
  const std::int64_t before = s.AllRows();
  const std::string post = "POST /v1/games HTTP/1.1\r\nHost: x\r\n";
  struct Case {
    const char* what;
    std::string head;
    std::string chunk;  // sent again and again until the answer comes
  };
  // Two bodies announce their size and two are chunked. 4000 is hexadecimal for the 16384 bytes
  // that follow; 10000000 announces 268,435,456 bytes, of which 1024 are sent at first, so the
  // refusal can come from the announced size.
  const Case cases[] = {
      {"a Content-Length of 10^12 with 16 bytes sent",
       post + "Content-Length: 1000000000000\r\n\r\n", ""},
      {"a Content-Length just over the limit",
       post + "Content-Length: " + std::to_string(o.max_body + 1) + "\r\n\r\n", ""},
      {"a chunked body that grows past the limit", post + "Transfer-Encoding: chunked\r\n\r\n",
       "4000\r\n" + std::string(0x4000, '{') + "\r\n"},
      {"one chunk announced larger than the limit", post + "Transfer-Encoding: chunked\r\n\r\n",
       "10000000\r\n" + std::string(1024, '{')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Raw r(s.Port());
    ASSERT_TRUE(r.Send(c.head + (c.chunk.empty() ? std::string(16, '{') : c.chunk)));
    std::size_t sent = 0;
    std::optional<Raw::Answer> a;
    // Chunks go out until the refusal: far fewer bytes than a body that was read whole.
    while (!(a = r.Next(0.2)) && sent < 64u * o.max_body && !c.chunk.empty() && r.Send(c.chunk))
      sent += c.chunk.size();
    // 20 more seconds for a slow answer, still well below the 60-second deadline that would
    // otherwise end the request.
    if (!a) a = r.Next(20);
    ASSERT_TRUE(a) << "no answer after " << sent << " bytes";
    EXPECT_EQ(a->status, 413);
    EXPECT_NE(a->body.find("\"error\""), std::string::npos);
    EXPECT_LE(sent, o.max_body + 64 * 1024);
    // With part of a body unread there is no telling where a next request would begin, so the
    // connection has to end.
    EXPECT_TRUE(r.ClosedWithin(20));
  }
  EXPECT_EQ(s.AllRows(), before);
}

TEST(HostileHttp, PipelinedRequestsAreAnsweredInOrder) {
  LocalServer s(Backend::kSqlite);
  Raw r(s.Port());
  const std::string body = R"({"difficulty":2})";
  ASSERT_TRUE(r.Send(std::string(kHealth) +
                     "POST /v1/games HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                     "Content-Length: " +
                     std::to_string(body.size()) + "\r\n\r\n" + body +
                     "GET /v1/nothing-here HTTP/1.1\r\nHost: x\r\n\r\n"
                     "GET /v1/ranking/3 HTTP/1.1\r\nHost: x\r\nRange: bytes=0-3\r\n\r\n"));
  // In the order sent: health, a new game, an unknown path, the ranking. The ranking is asked for
  // with a Range and must still be 200, not 206; the wait afterwards makes sure no fifth answer
  // comes.
  const int want[] = {200, 201, 404, 200};
  for (int status : want) {
    auto a = r.Next();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->status, status) << a->head;
  }
  // The service's answers ignore Range: the ranking came whole.
  EXPECT_FALSE(r.Next(0.3));
}

TEST(HostileHttp, TheSiteAnswersOneRangeWith206AndSeveralWithTheWholeFile) {
  fs::path root = fs::path(FreshTarget(Backend::kSqlite)).parent_path();
  fs::create_directories(root / "site");
  std::string bytes;
  // The letters repeat every 26 bytes, so bytes 10 to 19 read klmnopqrst and a range shifted by
  // one is noticed.
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>('a' + i % 26);
  std::ofstream(root / "site/big-0123456789.wasm") << bytes;
  HttpOptions o = LocalServer::Quiet();
  o.site = (root / "site").string();
  LocalServer s(Backend::kSqlite, o);
  // 201 ranges of the whole file: answered one by one they would turn a 5000-byte file into more
  // than 1,000,000 bytes.
  std::string many = "bytes=0-4999";
  for (int i = 0; i < 200; ++i) many += ",0-4999";
  struct Case {
    std::string range;
    int status;
    std::string body;
    const char* content_range;
  };
  // Ends are inclusive, so 10-19 is 10 bytes; -5 means the last five, and an end past the file is
  // cut to 4999. Several ranges, a reversed one or another unit are ignored and the whole file
  // comes with 200. 5000 is one past the last byte, so that range gives 416 and the size.
  const Case cases[] = {
      {"bytes=10-19", 206, bytes.substr(10, 10), "bytes 10-19/5000"},
      {"bytes=4990-", 206, bytes.substr(4990), "bytes 4990-4999/5000"},
      {"bytes=-5", 206, bytes.substr(4995), "bytes 4995-4999/5000"},
      {"bytes=4990-99999", 206, bytes.substr(4990), "bytes 4990-4999/5000"},
      {many, 200, bytes, ""},
      {"bytes=0-1,5-6", 200, bytes, ""},
      {"bytes=20-10", 200, bytes, ""},
      {"items=0-1", 200, bytes, ""},
      {"bytes=5000-", 416, "", "bytes */5000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range.substr(0, 40));
    Raw r(s.Port());
    ASSERT_TRUE(
        r.Send("GET /big-0123456789.wasm HTTP/1.1\r\nHost: x\r\nRange: " + c.range + "\r\n\r\n"));
    auto a = r.Next();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->status, c.status);
    if (c.status != 416) {
      EXPECT_EQ(a->body, c.body);
    }
    EXPECT_EQ(Header(a->head, "Content-Range"), c.content_range);
  }
}

TEST(HostileHttp, PrecompressedCopiesThatLeadOutOfTheSiteAreNeverSent) {
  fs::path root = fs::path(FreshTarget(Backend::kSqlite)).parent_path();
  fs::create_directories(root / "site");
  std::ofstream(root / "secret") << "SECRET";
  std::ofstream(root / "site/app.js") << "PLAIN";
  // The request names app.js, which is a proper file; the copies the server may pick on its own
  // are the links that lead outside. They must be passed over in favour of the plain file, without
  // a Content-Encoding.
  fs::create_symlink(root / "secret", root / "site/app.js.br");
  fs::create_symlink(root / "secret", root / "site/app.js.gz");
  std::ofstream(root / "site/inside.txt") << "INSIDE";
  fs::create_symlink(root / "site/inside.txt", root / "site/alias.txt");
  HttpOptions o = LocalServer::Quiet();
  o.site = (root / "site").string();
  LocalServer s(Backend::kSqlite, o);
  const std::pair<const char*, const char*> cases[] = {
      {"/app.js", "PLAIN"}, {"/alias.txt", "INSIDE"},  // a link that stays inside is fine
  };
  for (const auto& [path, want] : cases) {
    SCOPED_TRACE(path);
    httplib::Client cli("127.0.0.1", s.Port());
    cli.set_decompress(false);
    httplib::Result r = cli.Get(path, {{"Accept-Encoding", "gzip, br"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, want);
    EXPECT_EQ(r->get_header_value("Content-Encoding"), "");
  }
}

TEST(HostileHttp, ConnectionsPerAddressAndInAllAreBounded) {
  HttpOptions o = LocalServer::Quiet();
  o.connections_per_address = 3;
  // Long enough that places are freed by the test closing connections and not by the idle
  // deadline.
  o.idle_timeout_seconds = 60;
  LocalServer s(Backend::kSqlite, o);
  // The descriptor limit was raised as far as this process may.
  rlimit lim{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &lim), 0);
  EXPECT_EQ(lim.rlim_cur, lim.rlim_max);

  std::vector<std::unique_ptr<Raw>> held;
  for (int i = 0; i < 3; ++i) {
    held.push_back(std::make_unique<Raw>(s.Port()));
    ASSERT_TRUE(held.back()->Send(kHealth));
    ASSERT_TRUE(held.back()->Next());
  }
  // One more from the same address is told why, and closed.
  {
    // Sends nothing: the refusal has to come on connecting, without waiting for a request.
    Raw extra(s.Port());
    auto a = extra.Next();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->status, 429);
    EXPECT_NE(a->body.find("\"error\""), std::string::npos);
    EXPECT_TRUE(extra.ClosedWithin(20));
  }
  // A connection given back makes room again.
  held.pop_back();
  // Closing is seen by the server a little later; connecting before that would still make a fourth
  // connection and get 429.
  ASSERT_TRUE(OpenConnectionsReach(s, 2));
  Raw again(s.Port());
  ASSERT_TRUE(again.Send(kHealth));
  auto a = again.Next();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->status, 200);
  held.clear();

  // A full table: past its size every new connection hears 503 at once.
  HttpOptions small = LocalServer::Quiet();
  small.max_connections = 4;
  small.idle_timeout_seconds = 60;
  LocalServer t(Backend::kSqlite, small);
  for (int i = 0; i < 4; ++i) {
    held.push_back(std::make_unique<Raw>(t.Port()));
    ASSERT_TRUE(held.back()->Send(kHealth));
    ASSERT_TRUE(held.back()->Next());
  }
  // The fifth connection, also silent, is refused for the whole table: 503 here, against 429 for a
  // single address.
  Raw full(t.Port());
  auto refused = full.Next();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 503);
  held.clear();
  ASSERT_TRUE(OpenConnectionsReach(t, 0));
  EXPECT_EQ(Call(t.Client(), "GET", "/v1/health").status, 200);
}

TEST(HostileHttp, AFullDescriptorTableRefusesNewcomersAtOnceAndRecovers) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' runtime opens descriptors of its own to check memory: with none left it
  // reports every virtual call as bad and stops the server.
  GTEST_SKIP() << "not under the sanitizers";
#endif
  // A table of 24: the server's own files and a dozen connections fill it.
  ServerProcess p(FreshTarget(Backend::kSqlite),
                  {"--idle-timeout", "60", "--connections-per-address", "1000"}, 24);
  std::vector<std::unique_ptr<Raw>> held;
  int answered = 0, refused = 0;
  // 30 connections are more than a table of 24 can hold, so some must be refused; the accepted
  // ones stay in `held` and keep their descriptors in use.
  for (int i = 0; i < 30; ++i) {
    held.push_back(std::make_unique<Raw>(p.Port()));
    Raw& c = *held.back();
    // Holds even with the server's table full, because the kernel finishes the handshake before
    // the server accepts.
    ASSERT_TRUE(c.Connected());
    c.Send(kHealth);  // may fail once the server has closed it
    auto a = c.Next();
    if (a && a->status == 200) {
      ++answered;
      continue;
    }
    // Told no (503), or closed without a word; never left waiting.
    ++refused;
    EXPECT_TRUE(!a || a->status == 503) << a->head;
    EXPECT_TRUE(c.ClosedWithin(20));
  }
  EXPECT_GT(answered, 0);
  EXPECT_GT(refused, 0);
  // Closes this side; the server frees its descriptors once it notices, hence the retries below.
  held.clear();
  // The table given back, a newcomer is served again.
  bool served = false;
  for (int i = 0; i < 200 && !served; ++i) {
    Raw c(p.Port());
    c.Send(kHealth);
    auto a = c.Next(5);
    served = a && a->status == 200;
    if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(served);
}

// Eight senders post the same forged result 25 times each against 2 worker threads; all 200 must
// be refused and the other clients served in between.
TEST(HostileHttp, AFloodOfForgedReplaysOnOneIssuedGameRanksNothingAndStopsNoOne) {
  HttpOptions o = LocalServer::Quiet();
  o.threads = 2;
  LocalServer s(Backend::kSqlite, o);
  auto [id, seed] = s.Issue(1);
  s.Advance(3000);
  const std::int64_t before = s.RankedRows();
  std::string forged = ReplayFor(1, seed, {300, 3});
  forged.replace(forged.find("score=300"), 9, "score=990");
  const std::string body = ResultBody("flood", forged);
  std::atomic<int> refused{0}, other{0};
  std::vector<std::thread> senders;
  for (int t = 0; t < 8; ++t) {
    senders.emplace_back([&] {
      httplib::Client cli("127.0.0.1", s.Port());
      cli.set_read_timeout(20, 0);
      for (int i = 0; i < 25; ++i) {
        // A 4xx with an error body counts as refused, whichever code it is. A lost connection has
        // status 0 and lands in `other`, so dropped requests fail the test.
        Reply r = Call(cli, "POST", "/v1/games/" + id + "/result", body);
        (r.status >= 400 && r.status < 500 && r.json.contains("error") ? refused : other)++;
      }
    });
  }
  // Meanwhile others are answered.
  httplib::Client cli("127.0.0.1", s.Port());
  cli.set_read_timeout(20, 0);
  EXPECT_EQ(Call(cli, "GET", "/v1/health").status, 200);
  EXPECT_EQ(Call(cli, "GET", "/v1/ranking/1").status, 200);
  for (auto& t : senders) t.join();
  EXPECT_EQ(refused.load(), 200);
  EXPECT_EQ(other.load(), 0);
  EXPECT_EQ(s.RankedRows(), before);
}

}  // namespace
}  // namespace mikiwame::server::testing

// What the server tests share: a throw-away PostgreSQL, a fresh database of either kind, the
// service in this process on a clock of the test's own, and the server as a child process.
#pragma once

#include <httplib.h>

#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "fake_replay.h"
#include "server/db.h"
#include "server/http.h"
#include "server/service.h"

namespace mikiwame::server::testing {

enum class Backend { kSqlite, kPostgres };
std::string BackendName(Backend b);

// The cluster is started at the first call and removed when the test program ends.
class PgCluster {
 public:
  static PgCluster& Get();
  std::string NewDatabaseUrl();
  void Stop();
  void Start();
  ~PgCluster();

 private:
  PgCluster();
  std::string dir_, url_;
  int next_ = 0;
};

// A new, empty database: a file in a new folder, or a new PostgreSQL database.
std::string FreshTarget(Backend b);

struct Reply {
  int status = 0;  // 0: no answer at all
  nlohmann::json json;
  std::string body;
  std::string retry_after;
};
Reply Call(httplib::Client& cli, const std::string& method, const std::string& path,
           const std::string& body = "");

// A replay of the test format for an issued game, 300 ms per answered stage.
struct Play {
  int score = 500;
  int stage = 5;
  bool cleared = false;
  std::uint32_t play_ms = 2000;
  std::uint32_t answer_ms = 300;
  int review = 0;  // what the checker's review says of it
};
std::string ReplayFor(int difficulty, std::uint32_t seed, const Play& p = {});
std::string ResultBody(const std::string& name, const std::string& replay_bytes);

// The service in this process, on port 0, with a clock the test moves.
class LocalServer {
 public:
  explicit LocalServer(Backend b, HttpOptions options = Quiet(), Checker checker = FakeChecker(),
                       Rules rules = Uncapped());
  ~LocalServer();
  static HttpOptions Quiet();
  // The service's rules with the per-address caps off: every test client is 127.0.0.1.
  static Rules Uncapped();
  // For a test's own clients: a request from `address`, as a trusted proxy would forward it.
  static HttpOptions BehindProxy();

  httplib::Client& Client() { return *client_; }
  Pool& Db() { return *pool_; }
  Service& Svc() { return *service_; }
  int Port() const { return http_->Port(); }
  HttpServer& Http() { return *http_; }
  void Advance(std::int64_t ms) { now_ += ms; }

  // A new game of that difficulty: its id and seed.
  std::pair<std::string, std::uint32_t> Issue(int difficulty);
  std::int64_t RankedRows();
  std::int64_t AllRows();

 private:
  std::atomic<std::int64_t> now_{1'800'000'000'000};
  std::unique_ptr<Pool> pool_;
  std::unique_ptr<Service> service_;
  std::unique_ptr<HttpServer> http_;
  std::thread thread_;
  std::unique_ptr<httplib::Client> client_;
};

// mikiwame-server-testing as a child process on a free port, two replay checkers, the
// per-address caps off (a later option in `extra` wins);
// with a descriptor limit, that is its hard limit too.
class ServerProcess {
 public:
  explicit ServerProcess(const std::string& db, std::vector<std::string> extra = {},
                         long descriptor_limit = 0);
  ~ServerProcess();
  int Port() const { return port_; }
  int Pid() const { return pid_; }
  void Kill();  // SIGKILL, and reaped
  bool Running() const { return pid_ > 0; }

 private:
  int pid_ = -1;
  int port_ = 0;
};

}  // namespace mikiwame::server::testing

/*
 * Supplies the surroundings the server tests run in, with the server either inside the test
 * process or as a forked child. Databases come as fresh targets, in a new temporary folder or in
 * one shared PostgreSQL cluster that a script controls; static objects remove cluster and folders
 * when the program exits. The in-process server wires pool, service and HTTP front in that order
 * and runs the last on its own thread. The remaining helpers build and send requests to either
 * kind of server.
 */
#include "harness.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "server/text.h"

namespace mikiwame::server::testing {

namespace {

std::string RunScript(const std::string& args) {
  std::string cmd = std::string(MIKIWAME_PG_CLUSTER) + " " + args;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) throw std::runtime_error("cannot run " + cmd);
  std::string out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  if (pclose(p) != 0) throw std::runtime_error(cmd + " failed");
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

}  // namespace

std::string BackendName(Backend b) {
  return b == Backend::kSqlite ? "Sqlite" : "Postgres";
}

PgCluster& PgCluster::Get() {
  static PgCluster cluster;
  return cluster;
}

PgCluster::PgCluster() {
  // The script prints folder and URL on one line; the split is at the first space, so the folder's
  // path must not contain one.
  std::string line = RunScript("init");
  std::size_t sp = line.find(' ');
  dir_ = line.substr(0, sp);
  url_ = line.substr(sp + 1);
}

PgCluster::~PgCluster() {
  // An exception leaving a destructor would terminate the test program, so a failed clean-up is
  // dropped.
  try {
    RunScript("destroy " + dir_);
  } catch (...) {
  }
}

std::string PgCluster::NewDatabaseUrl() {
  std::string name = "t" + std::to_string(++next_);
  OpenPostgres(url_)->Exec("CREATE DATABASE " + name, {});
  std::string url = url_;
  // Swaps the database name inside the URL: "/postgres?" is 10 characters, so ".../postgres?x=1"
  // becomes ".../t1?x=1". Without that text find gives npos and replace throws.
  url.replace(url.find("/postgres?"), 10, "/" + name + "?");
  return url;
}

void PgCluster::Stop() {
  RunScript("stop " + dir_);
}
void PgCluster::Start() {
  RunScript("start " + dir_);
}

std::string FreshTarget(Backend b) {
  if (b == Backend::kPostgres) return PgCluster::Get().NewDatabaseUrl();
  // The folders go when the test program ends.
  static struct Folders {
    std::vector<std::string> made;
    ~Folders() {
      for (const auto& d : made) std::filesystem::remove_all(d);
    }
  } folders;
  char tmpl[] = "/tmp/mikiwame-server-test.XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  folders.made.push_back(tmpl);
  return std::string(tmpl) + "/ranking.sqlite";
}

Reply Call(httplib::Client& cli, const std::string& method, const std::string& path,
           const std::string& body) {
  httplib::Result r =
      method == "POST" ? cli.Post(path.c_str(), body, "application/json") : cli.Get(path.c_str());
  Reply out;
  // No answer leaves status 0, which callers test to tell a vanished server from a refusal.
  if (!r) return out;
  out.status = r->status;
  out.body = r->body;
  out.retry_after = r->get_header_value("Retry-After");
  // Parsed without exceptions: malformed JSON gives a discarded value, and for other content types
  // `json` stays null.
  if (r->get_header_value("Content-Type") == "application/json")
    out.json = nlohmann::json::parse(r->body, nullptr, false);
  return out;
}

std::string ReplayFor(int difficulty, std::uint32_t seed, const Play& p) {
  VerifiedGame g;
  g.difficulty = difficulty;
  g.seed = seed;
  g.score = p.score;
  g.stage = p.stage;
  g.cleared = p.cleared;
  g.time_left = 3;
  g.play_ms = p.play_ms;
  g.review = p.review;
  // Reaching stage 5 without clearing means 4 answers; a cleared game has 25. For a game not
  // cleared `stage` must be at least 1, since 0 would give -1, a huge size after the cast.
  int answered = p.cleared ? 25 : p.stage - 1;
  g.answer_ms.assign(static_cast<std::size_t>(answered), p.answer_ms);
  return MakeFakeReplay(g);
}

std::string ResultBody(const std::string& name, const std::string& replay_bytes) {
  return nlohmann::json{{"name", name}, {"replay", EncodeBase64(replay_bytes)}}.dump();
}

HttpOptions LocalServer::Quiet() {
  HttpOptions o;
  o.port = 0;
  o.rate_per_second = 0;
  o.threads = 4;
  return o;
}

HttpOptions LocalServer::BehindProxy() {
  HttpOptions o = Quiet();
  o.trusted_proxies = {"127.0.0.1"};
  return o;
}

Rules LocalServer::Uncapped() {
  Rules r;
  r.open_per_address = r.issued_per_address = r.ranked_per_address = 0;
  return r;
}

LocalServer::LocalServer(Backend b, HttpOptions options, Checker checker, Rules rules) {
  // Order matters: the tables exist before the service uses the pool, and Bind comes before the
  // thread and before Port() is read. The service's clock reads now_ through `this` from server
  // threads, hence the atomic.
  pool_ = std::make_unique<Pool>(FreshTarget(b));
  pool_->With([](Connection& c) { Migrate(c); });
  service_ = std::make_unique<Service>(
      *pool_, std::move(checker), [this] { return now_.load(); }, rules);
  options.port = 0;
  http_ = std::make_unique<HttpServer>(*service_, options);
  if (!http_->Bind()) throw std::runtime_error("cannot bind");
  thread_ = std::thread([this] { http_->Run(); });
  client_ = std::make_unique<httplib::Client>("127.0.0.1", http_->Port());
  client_->set_read_timeout(20, 0);
}

LocalServer::~LocalServer() {
  // The client's connection goes first; Stop then lets Run return, and the join must come before
  // the thread member is destroyed, as a joinable std::thread terminates the program.
  client_.reset();
  http_->Stop();
  thread_.join();
}

std::pair<std::string, std::uint32_t> LocalServer::Issue(int difficulty) {
  Reply r =
      Call(*client_, "POST", "/v1/games", "{\"difficulty\":" + std::to_string(difficulty) + "}");
  if (r.status != 201) throw std::runtime_error("issue failed: " + r.body);
  return {r.json["id"].get<std::string>(), r.json["seed"].get<std::uint32_t>()};
}

std::int64_t LocalServer::RankedRows() {
  return pool_->With([](Connection& c) {
    return AsInt(c.Query("SELECT COUNT(*) FROM games WHERE finished IS NOT NULL", {})[0][0]);
  });
}

std::int64_t LocalServer::AllRows() {
  return pool_->With(
      [](Connection& c) { return AsInt(c.Query("SELECT COUNT(*) FROM games", {})[0][0]); });
}

ServerProcess::ServerProcess(const std::string& db, std::vector<std::string> extra,
                             long descriptor_limit) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> args = {MIKIWAME_SERVER_TESTING,
                                   "--listen",
                                   "127.0.0.1:0",
                                   "--db",
                                   db,
                                   "--rate-limit",
                                   "0",
                                   "--verifiers",
                                   "2",
                                   "--open-per-address",
                                   "0",
                                   "--issued-per-address",
                                   "0",
                                   "--ranked-per-address",
                                   "0"};
  args.insert(args.end(), extra.begin(), extra.end());
  pid_ = fork();
  if (pid_ == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    if (descriptor_limit > 0) {
      const rlimit lim{static_cast<rlim_t>(descriptor_limit),
                       static_cast<rlim_t>(descriptor_limit)};
      setrlimit(RLIMIT_NOFILE, &lim);
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // _exit skips the static destructors copied by fork; exit would run them in the child and
    // destroy the cluster and folders the parent is using.
    _exit(127);
  }
  // While the parent holds a write end, a child that dies would not show up as end of file and
  // fgets would wait for good.
  close(fds[1]);
  // The first line names the port; the rest of the output goes nowhere.
  FILE* out = fdopen(fds[0], "r");
  char line[512] = {0};
  if (!std::fgets(line, sizeof line, out)) {
    fclose(out);
    // Reaps the child here, because a constructor that throws gets no destructor call.
    Kill();
    throw std::runtime_error("the server did not start");
  }
  std::string s = line;
  std::size_t colon = s.find(':', s.find("http://") + 7);
  port_ = std::atoi(s.c_str() + colon + 1);
  // Keep draining the pipe so the server never blocks on a full one.
  std::thread([out] {
    char buf[4096];
    while (std::fread(buf, 1, sizeof buf, out) > 0) {
    }
    fclose(out);
  }).detach();
}

ServerProcess::~ServerProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int st;
    waitpid(pid_, &st, 0);
  }
}

void ServerProcess::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int st;
  waitpid(pid_, &st, 0);
  // Forgotten once reaped, so the destructor does not signal a process id the system may have
  // given to another process.
  pid_ = -1;
}

}  // namespace mikiwame::server::testing

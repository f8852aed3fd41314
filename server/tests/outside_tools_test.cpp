// Debian's own attack tools against a real service on 127.0.0.1: sqlmap on every parameter of
// every endpoint, slowhttptest's slow headers, slow body and slow read. Each finds nothing and
// changes nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "harness.h"

namespace mikiwame::server::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs a command line with its output in `log`; its exit status.
int RunLogged(const std::string& command, const fs::path& log) {
  return std::system((command + " >'" + log.string() + "' 2>&1 </dev/null").c_str());
}

// The schema and every ranked game, as text: what no request may change.
std::string Snapshot(LocalServer& s) {
  return s.Db().With([](Connection& c) {
    std::string out;
    for (const Row& r :
         c.Query("SELECT type || ' ' || name || ' ' || coalesce(sql, '') FROM sqlite_master"
                 " ORDER BY name",
                 {}))
      out += AsText(r[0]) + "\n";
    for (const Row& r : c.Query("SELECT id || '|' || difficulty || '|' || seed || '|' ||"
                                " finished || '|' || name || '|' || score || '|' || stage || '|' ||"
                                " hidden || '|' || replay FROM games WHERE finished IS NOT NULL"
                                " ORDER BY id",
                                {}))
      out += AsText(r[0]) + "\n";
    return out;
  });
}

TEST(OutsideTools, SqlmapFindsNoInjectionOnAnyParameterAndChangesNothing) {
  LocalServer s(Backend::kSqlite);
  auto [ranked_id, ranked_seed] = s.Issue(1);
  s.Advance(3000);
  ASSERT_EQ(Call(s.Client(), "POST", "/v1/games/" + ranked_id + "/result",
                 ResultBody("ranked", ReplayFor(1, ranked_seed, {700, 7})))
                .status,
            200);
  auto [open_id, open_seed] = s.Issue(2);
  s.Advance(3000);
  const std::string before = Snapshot(s);
  const std::string base = "http://127.0.0.1:" + std::to_string(s.Port());
  const std::string body = ResultBody("name", ReplayFor(2, open_seed)).substr(0, 60) + "\"}";

  fs::path dir = fs::path(FreshTarget(Backend::kSqlite)).parent_path() / "sqlmap";
  fs::create_directories(dir);
  // Every parameter: '*' marks those in the path; JSON bodies are taken apart by sqlmap itself.
  const std::pair<const char*, std::string> targets[] = {
      {"new-game", "-u '" + base + "/v1/games' --data '{\"difficulty\":1}'"},
      {"result-body", "-u '" + base + "/v1/games/" + open_id +
                          "/result' --data '{\"name\":\"x\",\"replay\":\"AAAA\"}'"},
      {"result-id", "-u '" + base + "/v1/games/" + open_id + "*/result' --data '{}'"},
      {"replay-id", "-u '" + base + "/v1/games/" + ranked_id + "*/replay'"},
      {"ranking", "-u '" + base + "/v1/ranking/1*?offset=0*&limit=10*'"},
      {"health", "-u '" + base + "/v1/health?probe=1'"},
  };
  std::vector<std::thread> runs;
  for (const auto& [name, args] : targets) {
    runs.emplace_back([&dir, name = name, args = args] {
      RunLogged(
          "sqlmap --batch --level 3 --risk 2 --threads 2 --flush-session --disable-coloring"
          " --output-dir '" +
              (dir / name).string() + "' " + args,
          dir / (std::string(name) + ".log"));
    });
  }
  for (auto& t : runs) t.join();
  for (const auto& [name, args] : targets) {
    SCOPED_TRACE(name);
    std::string log = ReadAll(dir / (std::string(name) + ".log"));
    EXPECT_NE(log.find("all tested parameters do not appear to be injectable"), std::string::npos)
        << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
    EXPECT_EQ(log.find("identified the following injection point"), std::string::npos) << log;
  }
  EXPECT_EQ(Snapshot(s), before);
  EXPECT_EQ(Call(s.Client(), "GET", "/v1/health").status, 200);
}

TEST(OutsideTools, SlowHttpTestLeavesTheServiceAvailable) {
  fs::path root = fs::path(FreshTarget(Backend::kSqlite)).parent_path();
  fs::create_directories(root / "site");
  std::ofstream(root / "site/big.bin") << std::string(1 << 20, 'b');
  HttpOptions o = LocalServer::Quiet();
  o.site = (root / "site").string();
  o.timeout_seconds = 3;
  o.idle_timeout_seconds = 2;
  o.connections_per_address = 2000;  // let every attacking connection in: the deadlines act
  LocalServer s(Backend::kSqlite, o);
  const std::string before = Snapshot(s);
  const std::string base = "http://127.0.0.1:" + std::to_string(s.Port());
  struct Attack {
    const char* name;
    std::string args;
    bool cut_off;  // the server closes them before the attack ends
  };
  // A follow-up a second, inside the per-request deadline: only a deadline for the whole
  // request cuts them off.
  const Attack attacks[] = {
      {"slow headers", "-H -c 400 -r 200 -i 1 -u " + base + "/v1/health", true},
      {"slow body", "-B -c 400 -r 200 -i 1 -s 100000 -u " + base + "/v1/games", true},
      {"slow read", "-X -c 200 -r 200 -k 4 -n 1 -w 16 -y 32 -z 16 -u " + base + "/big.bin", false},
  };
  for (const Attack& a : attacks) {
    SCOPED_TRACE(a.name);
    const fs::path log = root / (std::string(a.name) + ".log");
    std::atomic<bool> done{false};
    std::thread attack([&] {
      RunLogged("slowhttptest " + a.args + " -l 12 -p 5", log);
      done = true;
    });
    // Meanwhile a client of our own is answered every time, on a fresh connection each time.
    int answered = 0, missed = 0;
    while (!done) {
      httplib::Client cli("127.0.0.1", s.Port());
      cli.set_connection_timeout(5, 0);
      cli.set_read_timeout(5, 0);
      (Call(cli, "GET", "/v1/health").status == 200 ? answered : missed)++;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    attack.join();
    std::string out = std::regex_replace(ReadAll(log), std::regex("\x1b\\[[0-9;]*[a-zA-Z]"), "");
    EXPECT_EQ(missed, 0) << answered << " answered";
    EXPECT_NE(out.find("service available:   YES"), std::string::npos) << out;
    EXPECT_EQ(out.find("service available:   NO"), std::string::npos) << out;
    if (a.cut_off) {
      // Closed by the server on its deadline, not still held when the attack stopped.
      std::smatch m;
      std::string last = out.substr(out.rfind("slow HTTP test status"));
      ASSERT_TRUE(std::regex_search(last, m, std::regex("connected: +([0-9]+)"))) << last;
      EXPECT_LT(std::stoi(m[1]), 100) << last;
    }
  }
  EXPECT_EQ(Snapshot(s), before);
}

}  // namespace
}  // namespace mikiwame::server::testing

/*
 * Turns the command line into options for the HTTP server, the ranking rules, the verifier pool
 * and a selection of games, then runs one command. Parsing comes first and touches no database.
 * Serving a bare site branches off next, so it needs none. The other commands then share one path:
 * bring the schema up to date, build the Service on the pool, and act through it. Serving adds
 * worker processes that replace the checker passed in, and blocks until a signal or a listening
 * failure ends it. Exit status 2 marks a mistake on the command line, 1 a failure in the work.
 */
#include "server/cli.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

#include "server/http.h"
#include "server/text.h"
#include "server/verify_pool.h"

namespace mikiwame::server {

namespace {

const char* kUsage =
    "usage: mikiwame-server [serve] [--listen HOST:PORT] [--db FILE|postgresql://...]\n"
    "                       [--read-db postgresql://...]\n"
    "                       [--site DIR] [--cors-origin ORIGIN]... [--trusted-proxy ADDR]...\n"
    "                       [--rate-limit PER_SECOND] [--burst N] [--threads N]\n"
    "                       [--timeout SECONDS] [--idle-timeout SECONDS]\n"
    "                       [--connections-per-address N] [--max-connections N]\n"
    "                       [--ranking-cache MS] [--access-log]\n"
    "                       [--verifiers N] [--verify-seconds S] [--verify-memory MB]\n"
    "                       [--tries-per-game N] [--open-per-address N]\n"
    "                       [--issued-per-address N] [--ranked-per-address N]\n"
    "                       [--review-threshold N] [--show-flagged]\n"
    "       mikiwame-server site DIR [--listen HOST:PORT] [--access-log]\n"
    "       mikiwame-server list [GAME_ID...] [SELECTION] --db ...\n"
    "       mikiwame-server hide|unhide|clear [GAME_ID...] [SELECTION] --reason TEXT --db ...\n"
    "         SELECTION: [--name NAME] [--from TIME] [--to TIME] [--flagged] [--hidden]\n"
    "         TIME: 2027-01-02 or 2027-01-02T03:04:05Z (UTC)\n"
    "       mikiwame-server backup FILE --db ...\n"
    "       mikiwame-server migrate --db ...\n";

// Milliseconds since 1970 of a UTC date or date and time, or -1.
std::int64_t ParseTime(const std::string& s) {
  // The %n conversions record how many characters were read and do not count towards sscanf's
  // result. "2027-01-02" gives n = 10, the whole string, so the time stays at midnight.
  // "2027-01-02T03:04:05Z" gives n = 10 and m = 10, which must add up to its size of 20. Without
  // the final Z the second %n is not reached, m stays 0 and the sizes differ, so the text is
  // refused.
  std::tm tm{};
  int n = 0;
  if (std::sscanf(s.c_str(), "%4d-%2d-%2d%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &n) != 3)
    return -1;
  if (static_cast<std::size_t>(n) != s.size()) {
    int m = 0;
    if (std::sscanf(s.c_str() + n, "T%2d:%2d:%2dZ%n", &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &m) !=
            3 ||
        static_cast<std::size_t>(n + m) != s.size())
      return -1;
  }
  // The month is still 1 to 12 here, as typed; the shift to the 0 to 11 of std::tm comes after
  // this test. Second 60 is let through for leap seconds.
  if (tm.tm_mon < 1 || tm.tm_mon > 12 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 ||
      tm.tm_min > 59 || tm.tm_sec > 60)
    return -1;
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  // timegm reads the fields as UTC whatever the local zone is, so 1970-01-02 gives 86400 seconds
  // and returns 86400000. A date before 1970 comes out negative, and the caller refuses it just as
  // it does malformed text.
  return static_cast<std::int64_t>(timegm(&tm)) * 1000;
}

// These are the commands that take game ids and a selection. The answer also decides whether a
// database file must already exist.
bool IsAdminCommand(const std::string& c) {
  return c == "list" || c == "hide" || c == "unhide" || c == "clear";
}

// The whole string has to be one number: "10x" leaves end short of the terminator, and an empty
// string leaves end at s. The comparison with 0 turns away negative numbers and NaN. Note that out
// is overwritten even when the result is false.
bool ParseNumber(const char* s, double& out) {
  char* end = nullptr;
  out = std::strtod(s, &end);
  return end && *end == '\0' && end != s && out >= 0;
}

// SIGTERM and SIGINT end the server after the requests in hand; they are taken by a thread of
// its own, so no handler runs inside the server's threads.
int ServeUntilStopped(HttpServer& server, const HttpOptions& http, const std::string& what) {
  // The mask is set before the waiter starts and before Run, because a new thread inherits the
  // mask of its creator. If a thread were left with these signals unblocked, the default action
  // could end the process before sigwait took the signal.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  // A write to a connection the client has closed then fails with EPIPE instead of killing the
  // process.
  std::signal(SIGPIPE, SIG_IGN);
  if (!server.Bind()) {
    std::fprintf(stderr, "cannot listen on %s:%d\n", http.host.c_str(), http.port);
    return 1;
  }
  std::printf("mikiwame-server listening on http://%s:%d/ (%s)\n", http.host.c_str(), server.Port(),
              what.c_str());
  // Stdout is fully buffered when it goes to a file or a pipe, so without the flush a log would
  // not show this line while the server runs.
  std::fflush(stdout);
  std::thread waiter([&] {
    int sig = 0;
    sigwait(&stop_signals, &sig);
    server.Stop();
  });
  server.Run();
  // Run also ends on its own when the listening socket fails: wake the waiter then.
  pthread_kill(waiter.native_handle(), SIGTERM);
  // When Run ended by itself, the waiter still calls Stop on the finished server. Joining makes
  // sure that call is over before stop_signals and the server go out of scope.
  waiter.join();
  std::printf("mikiwame-server stopped\n");
  return 0;
}

}  // namespace

int RunMain(int argc, char** argv, const Checker& checker) {
  // Decided before any parsing, because this mode hands argv over whole and the option loop below
  // would refuse arguments it does not know.
  if (argc > 1 && std::strcmp(argv[1], "verify-worker") == 0)
    return RunVerifyWorker(argc, argv, checker.verify);
  std::string command = "serve";
  std::string db = "mikiwame-ranking.sqlite";
  std::string read_db;
  std::string backup_file;
  HttpOptions http;
  Rules rules;
  PoolOptions verifiers;
  // hardware_concurrency may return 0 when the count is unknown; the maximum keeps at least one
  // worker in that case.
  verifiers.workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  Selection selection;
  std::string reason;
  bool reason_given = false;
  int i = 1;
  // Only a first argument without a leading dash names the command, so "mikiwame-server --db x"
  // serves with database x.
  if (i < argc && argv[i][0] != '-') command = argv[i++];
  // Ids are taken up to the first option. A bare word after an option is not added to them and
  // ends as a bad argument.
  if (IsAdminCommand(command))
    for (; i < argc && argv[i][0] != '-'; ++i) selection.ids.push_back(argv[i]);
  if (command == "backup" && i < argc && argv[i][0] != '-') backup_file = argv[i++];
  if (command == "site" && i < argc && argv[i][0] != '-') http.site = argv[i++];
  for (; i < argc; ++i) {
    std::string a = argv[i];
    // Advances the loop's own i, so the value is not read again as an option. It leaves through
    // std::exit because a return would only leave the lambda.
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n%s", a.c_str(), kUsage);
        std::exit(2);
      }
      return argv[++i];
    };
    // Numeric options test their value inside the condition. With "--threads 300" value() consumes
    // 300, the range test fails, and the remaining branches compare a with other names until the
    // last one reports "bad argument --threads". The name a is a copy, so the message is right
    // even though i has moved on.
    double n = 0;
    if (a == "--db") {
      db = value();
    } else if (a == "--read-db") {
      read_db = value();
    } else if (a == "--listen") {
      std::string v = value();
      // The last colon splits the host from the port, so a host may contain colons itself:
      // "[::1]:8080" gives "[::1]" and 8080.
      std::size_t colon = v.rfind(':');
      if (colon == std::string::npos || !ParseNumber(v.c_str() + colon + 1, n) || n > 65535) {
        std::fprintf(stderr, "--listen wants HOST:PORT, not %s\n", v.c_str());
        return 2;
      }
      http.host = v.substr(0, colon);
      http.port = static_cast<int>(n);
    } else if (a == "--site") {
      http.site = value();
    } else if (a == "--cors-origin") {
      http.cors_origins.push_back(value());
    } else if (a == "--trusted-proxy") {
      http.trusted_proxies.push_back(value());
    } else if (a == "--rate-limit" && ParseNumber(value(), n)) {
      http.rate_per_second = n;
    } else if (a == "--burst" && ParseNumber(value(), n) && n >= 1) {
      http.burst = n;
    } else if (a == "--threads" && ParseNumber(value(), n) && n >= 1 && n <= 256) {
      http.threads = static_cast<int>(n);
    } else if (a == "--timeout" && ParseNumber(value(), n) && n >= 1) {
      http.timeout_seconds = static_cast<int>(n);
    } else if (a == "--idle-timeout" && ParseNumber(value(), n) && n >= 1) {
      http.idle_timeout_seconds = static_cast<int>(n);
    } else if (a == "--connections-per-address" && ParseNumber(value(), n) && n >= 1) {
      http.connections_per_address = static_cast<int>(n);
    } else if (a == "--max-connections" && ParseNumber(value(), n) && n >= 1) {
      http.max_connections = static_cast<int>(n);
    } else if (a == "--ranking-cache" && ParseNumber(value(), n) &&
               n <= Rules::kMaxRankingCacheMs) {
      rules.ranking_cache_ms = static_cast<std::int64_t>(n);
    } else if (a == "--access-log") {
      http.access_log = true;
    } else if (a == "--verifiers" && ParseNumber(value(), n) && n <= 1024) {
      // Zero is allowed: no pool is built then, and serve calls the checker it was given inside
      // this process.
      verifiers.workers = static_cast<int>(n);
    } else if (a == "--verify-seconds" && ParseNumber(value(), n) && n >= 1 && n <= 3600) {
      verifiers.seconds = static_cast<int>(n);
    } else if (a == "--verify-memory" && ParseNumber(value(), n) && n >= 64 && n <= 65536) {
      verifiers.memory_mb = static_cast<std::size_t>(n);
    } else if (a == "--tries-per-game" && ParseNumber(value(), n) && n >= 1 && n <= 1000) {
      rules.tries_per_game = static_cast<int>(n);
    } else if (a == "--open-per-address" && ParseNumber(value(), n) && n <= 1e6) {
      rules.open_per_address = static_cast<int>(n);
    } else if (a == "--issued-per-address" && ParseNumber(value(), n) && n <= 1e6) {
      rules.issued_per_address = static_cast<int>(n);
    } else if (a == "--ranked-per-address" && ParseNumber(value(), n) && n <= 1e6) {
      rules.ranked_per_address = static_cast<int>(n);
    } else if (a == "--review-threshold" && ParseNumber(value(), n) && n >= 1 && n <= 1e6) {
      rules.review_threshold = static_cast<int>(n);
    } else if (a == "--show-flagged") {
      rules.show_flagged = true;
    } else if (a == "--name") {
      selection.name = value();
    } else if (a == "--from" || a == "--to") {
      // A bare date means its midnight, so "--to 2027-01-02" passes the first instant of that day
      // and not its end.
      const std::string v = value();
      const std::int64_t t = ParseTime(v);
      if (t < 0) {
        std::fprintf(stderr, "%s wants a UTC date or time like 2027-01-02T03:04:05Z, not %s\n",
                     a.c_str(), v.c_str());
        return 2;
      }
      (a == "--from" ? selection.from_ms : selection.to_ms) = t;
    } else if (a == "--flagged") {
      selection.flagged = true;
    } else if (a == "--hidden") {
      selection.hidden = true;
    } else if (a == "--reason") {
      reason = value();
      reason_given = true;
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      std::fprintf(stderr, "bad argument %s\n%s", a.c_str(), kUsage);
      return 2;
    }
  }

  // Handled before the pool exists, so a site can be served on a machine without a database.
  if (command == "site") {
    if (http.site.empty()) {
      std::fprintf(stderr, "site needs a folder\n%s", kUsage);
      return 2;
    }
    HttpServer server(http);
    return ServeUntilStopped(server, http, "the site in " + http.site);
  }
  // Opening a missing SQLite file normally creates it, so a mistyped path would otherwise look
  // like an empty ranking. Serve and migrate skip this test because they may start from nothing.
  if ((IsAdminCommand(command) || command == "backup") && !IsPostgresUrl(db) &&
      access(db.c_str(), F_OK) != 0) {
    std::fprintf(stderr, "no database at %s\n", db.c_str());
    return 1;
  }
  if (!read_db.empty() && (!IsPostgresUrl(db) || !IsPostgresUrl(read_db))) {
    std::fprintf(stderr, "--read-db is a PostgreSQL replica of a PostgreSQL --db\n");
    return 2;
  }
  // The constructor only stores the target. The first connection is opened by With in the loop
  // below, which is why failures to connect are caught there.
  Pool pool(db);
  // The replica's schema comes from the main database; nothing is written to it.
  std::unique_ptr<Pool> reads = read_db.empty() ? nullptr : std::make_unique<Pool>(read_db);
  // The schema first; a database that is not up yet is waited for (a unit started before
  // PostgreSQL, say).
  for (int attempt = 0;; ++attempt) {
    try {
      pool.With([](Connection& c) { Migrate(c); });
      break;
    } catch (const DbUnavailable& e) {
      // Only serve waits. Attempts 0 to 59 each sleep a second and attempt 60 gives up, so there
      // are 61 tries. With drops a connection that threw DbUnavailable, so each retry opens a new
      // one. This handler has to stand before the one for std::exception, its base class, or it
      // would not be reached.
      if (command != "serve" || attempt >= 60) {
        std::fprintf(stderr, "database unavailable: %s\n", e.what());
        return 1;
      }
      std::fprintf(stderr, "database unavailable, retrying: %s\n", e.what());
      std::this_thread::sleep_for(std::chrono::seconds(1));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "cannot prepare the database: %s\n", e.what());
      return 1;
    }
  }

  // Serving checks replays in worker processes; the administrator's commands check none.
  std::unique_ptr<VerifyPool> workers;
  // A copy, since the caller's checker is const and serving swaps its verify function.
  Checker used = checker;
  if (command == "serve" && verifiers.workers > 0) {
    try {
      workers = std::make_unique<VerifyPool>(verifiers);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
    // The lambda holds a reference to workers, which is declared before the service and the server
    // and therefore destroyed after them.
    used.verify = [&workers](std::string_view replay) { return workers->Verify(replay); };
  }
  Service service(pool, used, &Service::SystemNow, rules);
  // The pointer is null without --read-db. Ownership stays with reads, which outlives the service.
  service.SetReadPool(reads.get());
  // The loop above has already done the migration, so only the report is left.
  if (command == "migrate") {
    std::printf("database schema is up to date\n");
    return 0;
  }
  if (command == "backup") {
    if (backup_file.empty()) {
      std::fprintf(stderr, "backup needs a file to write\n%s", kUsage);
      return 2;
    }
    try {
      service.Backup(backup_file);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "cannot back up to %s: %s\n", backup_file.c_str(), e.what());
      return 1;
    }
    std::printf("copied the database to %s\n", backup_file.c_str());
    return 0;
  }
  if (command == "list") {
    try {
      // An empty selection is accepted here, unlike in the commands below that change games.
      for (const ListedGame& g : service.List(selection)) {
        std::printf("%s  %s  difficulty %d  score %d  stage %s  review %d%s%s  %s\n", g.id.c_str(),
                    IsoTime(g.finished).c_str(), g.difficulty, g.score, g.stage.c_str(), g.review,
                    g.flagged ? "  flagged" : "", g.hidden ? "  hidden" : "", g.name.c_str());
        if (!g.review_notes.empty()) std::printf("    seen: %s\n", g.review_notes.c_str());
        if (!g.admin_note.empty()) std::printf("    last: %s\n", g.admin_note.c_str());
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "cannot list: %s\n", e.what());
      return 1;
    }
    return 0;
  }
  if (IsAdminCommand(command)) {
    if (selection.Empty()) {
      std::fprintf(stderr, "%s needs game ids or a selection\n%s", command.c_str(), kUsage);
      return 2;
    }
    if (!reason_given || reason.empty()) {
      std::fprintf(stderr, "%s needs --reason: it is kept with the games\n", command.c_str());
      return 2;
    }
    // List has returned by now, so clear is the only command left for the last branch.
    const auto action = command == "hide"     ? Service::Action::kHide
                        : command == "unhide" ? Service::Action::kUnhide
                                              : Service::Action::kClear;
    std::int64_t changed = 0;
    try {
      changed = service.Apply(action, selection, reason);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "cannot %s: %s\n", command.c_str(), e.what());
      return 1;
    }
    const char* done = command == "hide"     ? "hidden"
                       : command == "unhide" ? "shown again"
                                             : "cleared";
    std::printf("%s %lld game(s)\n", done, static_cast<long long>(changed));
    // Naming one game that is not there (or not ranked) is a mistake worth a status.
    return changed == 0 && !selection.ids.empty() ? 1 : 0;
  }
  if (command != "serve") {
    std::fprintf(stderr, "unknown command %s\n%s", command.c_str(), kUsage);
    return 2;
  }

  // Every other known command has returned, so only serve gets here. The banner names a PostgreSQL
  // database by kind alone, because its URL can carry a password.
  HttpServer server(service, http);
  return ServeUntilStopped(server, http,
                           std::string("database: ") + (IsPostgresUrl(db) ? "PostgreSQL" : db));
}

}  // namespace mikiwame::server

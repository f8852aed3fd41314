#include "server/cli.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "server/http.h"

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
    "       mikiwame-server site DIR [--listen HOST:PORT] [--access-log]\n"
    "       mikiwame-server hide GAME_ID --db ...\n"
    "       mikiwame-server unhide GAME_ID --db ...\n"
    "       mikiwame-server migrate --db ...\n";

bool ParseNumber(const char* s, double& out) {
  char* end = nullptr;
  out = std::strtod(s, &end);
  return end && *end == '\0' && end != s && out >= 0;
}

// SIGTERM and SIGINT end the server after the requests in hand; they are taken by a thread of
// its own, so no handler runs inside the server's threads.
int ServeUntilStopped(HttpServer& server, const HttpOptions& http, const std::string& what) {
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  if (!server.Bind()) {
    std::fprintf(stderr, "cannot listen on %s:%d\n", http.host.c_str(), http.port);
    return 1;
  }
  std::printf("mikiwame-server listening on http://%s:%d/ (%s)\n", http.host.c_str(), server.Port(),
              what.c_str());
  std::fflush(stdout);
  std::thread waiter([&] {
    int sig = 0;
    sigwait(&stop_signals, &sig);
    server.Stop();
  });
  server.Run();
  // Run also ends on its own when the listening socket fails: wake the waiter then.
  pthread_kill(waiter.native_handle(), SIGTERM);
  waiter.join();
  std::printf("mikiwame-server stopped\n");
  return 0;
}

}  // namespace

int RunMain(int argc, char** argv, const Verifier& verifier) {
  std::string command = "serve";
  std::string game_id;
  std::string db = "mikiwame-ranking.sqlite";
  std::string read_db;
  HttpOptions http;
  Rules rules;
  int i = 1;
  if (i < argc && argv[i][0] != '-') command = argv[i++];
  if ((command == "hide" || command == "unhide") && i < argc && argv[i][0] != '-')
    game_id = argv[i++];
  if (command == "site" && i < argc && argv[i][0] != '-') http.site = argv[i++];
  for (; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n%s", a.c_str(), kUsage);
        std::exit(2);
      }
      return argv[++i];
    };
    double n = 0;
    if (a == "--db") {
      db = value();
    } else if (a == "--read-db") {
      read_db = value();
    } else if (a == "--listen") {
      std::string v = value();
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
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      std::fprintf(stderr, "bad argument %s\n%s", a.c_str(), kUsage);
      return 2;
    }
  }

  if (command == "site") {
    if (http.site.empty()) {
      std::fprintf(stderr, "site needs a folder\n%s", kUsage);
      return 2;
    }
    HttpServer server(http);
    return ServeUntilStopped(server, http, "the site in " + http.site);
  }
  if ((command == "hide" || command == "unhide") && !IsPostgresUrl(db) &&
      access(db.c_str(), F_OK) != 0) {
    std::fprintf(stderr, "no database at %s\n", db.c_str());
    return 1;
  }
  if (!read_db.empty() && (!IsPostgresUrl(db) || !IsPostgresUrl(read_db))) {
    std::fprintf(stderr, "--read-db is a PostgreSQL replica of a PostgreSQL --db\n");
    return 2;
  }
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

  Service service(pool, verifier, &Service::SystemNow, rules);
  service.SetReadPool(reads.get());
  if (command == "migrate") {
    std::printf("database schema is up to date\n");
    return 0;
  }
  if (command == "hide" || command == "unhide") {
    if (game_id.empty()) {
      std::fprintf(stderr, "%s needs a game id\n%s", command.c_str(), kUsage);
      return 2;
    }
    try {
      if (!service.SetHidden(game_id, command == "hide")) {
        std::fprintf(stderr, "no ranked game %s\n", game_id.c_str());
        return 1;
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "cannot %s %s: %s\n", command.c_str(), game_id.c_str(), e.what());
      return 1;
    }
    std::printf("%s %s\n", command == "hide" ? "hidden" : "shown again", game_id.c_str());
    return 0;
  }
  if (command != "serve") {
    std::fprintf(stderr, "unknown command %s\n%s", command.c_str(), kUsage);
    return 2;
  }

  HttpServer server(service, http);
  return ServeUntilStopped(server, http,
                           std::string("database: ") + (IsPostgresUrl(db) ? "PostgreSQL" : db));
}

}  // namespace mikiwame::server

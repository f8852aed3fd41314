// The HTTP face of the service: routes, limits, cross-origin rules and the static site.
// Event-driven (Boost.Beast on Asio): a connection holds a thread only while its request is
// being answered, never while it is idle or slow.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/service.h"

namespace mikiwame::server {

struct HttpOptions {
  std::string host = "127.0.0.1";
  int port = 8080;   // 0: any free port
  std::string site;  // folder served at /, empty for none
  std::vector<std::string> cors_origins;
  std::vector<std::string> trusted_proxies;  // their X-Forwarded-For names the client
  double rate_per_second = 10;  // requests per client address; 0 switches the limit off
  double burst = 40;
  int threads = 8;  // for the service's own work (databases, replays); I/O needs none of them
  std::size_t max_body = 128 * 1024;
  int timeout_seconds = 10;          // a whole request, headers and body; also a whole answer
  int idle_timeout_seconds = 5;      // a connection waiting for its next request
  int connections_per_address = 32;  // trusted proxies are not counted
  int max_connections = 0;           // 0: as many as the descriptor limit allows, less a reserve
  bool access_log = false;
};

// Per address and per process: each server process counts its own clients.
class RateLimiter {
 public:
  RateLimiter(double per_second, double burst) : rate_(per_second), burst_(burst) {}
  // 0 when the request may go ahead, else the seconds to wait.
  int Take(const std::string& address, std::chrono::steady_clock::time_point now);

 private:
  struct Bucket {
    double tokens;
    std::chrono::steady_clock::time_point last;
  };
  double rate_, burst_;
  std::mutex mu_;
  std::map<std::string, Bucket> buckets_;
};

class HttpServer {
 public:
  HttpServer(Service& service, HttpOptions options);
  // The static site alone: every /v1/ path answers 404.
  explicit HttpServer(HttpOptions options);
  ~HttpServer();
  // Binds (port 0 picks a free one); false when the address cannot be bound. Raises the
  // descriptor limit to its hard limit first.
  bool Bind();
  int Port() const;
  void Run();  // until Stop
  void Stop();
  // Connections open now (for tests that wait on the server's state).
  int OpenConnections() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace mikiwame::server

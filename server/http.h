// The HTTP face of the service: routes, limits, cross-origin rules and the static site.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/service.h"

namespace httplib {
class Server;
struct Request;
}  // namespace httplib

namespace mikiwame::server {

struct HttpOptions {
  std::string host = "127.0.0.1";
  int port = 8080;   // 0: any free port
  std::string site;  // folder served at /, empty for none
  std::vector<std::string> cors_origins;
  std::vector<std::string> trusted_proxies;  // their X-Forwarded-For names the client
  double rate_per_second = 10;  // requests per client address; 0 switches the limit off
  double burst = 40;
  int threads = 8;
  std::size_t max_body = 128 * 1024;
  int timeout_seconds = 10;  // reading or writing a request, and an idle keep-alive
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
  ~HttpServer();
  // Binds (port 0 picks a free one); false when the address cannot be bound.
  bool Bind();
  int Port() const { return port_; }
  void Run();  // until Stop
  void Stop();

 private:
  void Routes();
  // The client's address: the peer's, or what a trusted proxy says it forwards for.
  std::string ClientOf(const httplib::Request& req) const;
  bool ServeSite(const std::string& path, const std::string& accept_encoding, int& status,
                 std::string& body, std::map<std::string, std::string>& headers);

  Service& service_;
  HttpOptions options_;
  RateLimiter limiter_;
  std::unique_ptr<httplib::Server> server_;
  std::string site_root_;
  int port_ = 0;
};

}  // namespace mikiwame::server

// Requests over HTTP(S) as the platform makes them: the desktop's through libcurl, the headless
// platform's from a table. Every request has a time limit and a bound on the answer it reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::string body;                 // sent as application/json when not empty
  std::uint32_t timeoutMs = 10000;  // the whole exchange, connecting included
  std::size_t maxAnswerBytes = 256 * 1024;
};

struct HttpAnswer {
  int status = 0;  // 0: no answer came; `error` says why
  std::string body;
  std::string error;
  std::uint32_t retryAfterS = 0;  // from Retry-After, when the answer had one
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Blocks until the answer, the time limit or a failure. An answer over its bound is a
  // failure (status 0), never a cut body.
  virtual HttpAnswer Send(const HttpRequest& request) = 0;
};

// The desktop's, on libcurl: certificates checked, no redirects followed, http and https only.
// Defined in the desktop's platform library only.
std::unique_ptr<HttpClient> CreateCurlHttp();

}  // namespace platform

#include "server/http.h"

#include <httplib.h>
#include <netinet/tcp.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

namespace mikiwame::server {

namespace {

void Send(httplib::Response& res, const Answer& a) {
  res.status = a.status;
  if (a.is_bytes)
    res.set_content(a.bytes, "application/octet-stream");
  else if (!a.text.empty())
    res.set_content(a.text, "application/json");
  else
    res.set_content(a.json.dump(), "application/json");
  res.set_header("Cache-Control", "no-store");
}

void SendError(httplib::Response& res, int status, const std::string& reason) {
  Send(res, Error(status, reason));
}

std::string ContentType(const std::string& path) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".wasm", "application/wasm"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".ogg", "audio/ogg"},
      {".ttf", "font/ttf"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain; charset=utf-8"},
  };
  for (const auto& [ext, type] : kTypes) {
    std::size_t n = std::char_traits<char>::length(ext);
    if (path.size() >= n && path.compare(path.size() - n, n, ext) == 0) return type;
  }
  return "application/octet-stream";
}

bool ReadRegularFile(const std::string& path, std::string& out) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

// A file name with a content hash in it (name.0123abcd.js) never changes its bytes.
bool IsHashedName(const std::string& path) {
  static const std::regex kHashed(R"(.*[.-][0-9a-f]{8,}\.[a-z0-9]+$)");
  return std::regex_match(path, kHashed);
}

}  // namespace

int RateLimiter::Take(const std::string& address, std::chrono::steady_clock::time_point now) {
  if (rate_ <= 0) return 0;
  std::lock_guard<std::mutex> lock(mu_);
  if (buckets_.size() > 100000) {
    // Forget addresses whose bucket has refilled: they would start full again anyway.
    for (auto it = buckets_.begin(); it != buckets_.end();) {
      double secs = std::chrono::duration<double>(now - it->second.last).count();
      it = it->second.tokens + secs * rate_ >= burst_ ? buckets_.erase(it) : std::next(it);
    }
  }
  auto [it, fresh] = buckets_.try_emplace(address, Bucket{burst_, now});
  Bucket& b = it->second;
  if (!fresh) {
    double secs = std::chrono::duration<double>(now - b.last).count();
    b.tokens = std::min(burst_, b.tokens + secs * rate_);
    b.last = now;
  }
  if (b.tokens >= 1) {
    b.tokens -= 1;
    return 0;
  }
  return std::max(1, static_cast<int>(std::ceil((1 - b.tokens) / rate_)));
}

HttpServer::HttpServer(Service& service, HttpOptions options)
    : service_(service),
      options_(std::move(options)),
      limiter_(options_.rate_per_second, options_.burst),
      server_(std::make_unique<httplib::Server>()) {
  if (!options_.site.empty()) {
    char* real = realpath(options_.site.c_str(), nullptr);
    if (real) {
      site_root_ = real;
      std::free(real);
    } else {
      std::fprintf(stderr, "site folder %s not found; serving the API only\n",
                   options_.site.c_str());
    }
  }
  Routes();
}

HttpServer::~HttpServer() = default;

bool HttpServer::Bind() {
  if (options_.port == 0) {
    port_ = server_->bind_to_any_port(options_.host);
    return port_ > 0;
  }
  port_ = options_.port;
  return server_->bind_to_port(options_.host, options_.port);
}

void HttpServer::Run() {
  server_->listen_after_bind();
}
void HttpServer::Stop() {
  server_->stop();
}

std::string HttpServer::ClientOf(const httplib::Request& req) const {
  std::string address = req.remote_addr;
  if (std::find(options_.trusted_proxies.begin(), options_.trusted_proxies.end(), address) !=
          options_.trusted_proxies.end() &&
      req.has_header("X-Forwarded-For")) {
    // The last hop is the one the trusted proxy added itself.
    std::string fwd = req.get_header_value("X-Forwarded-For");
    std::size_t comma = fwd.rfind(',');
    address = fwd.substr(comma == std::string::npos ? 0 : comma + 1);
    address.erase(0, address.find_first_not_of(' '));
    address.erase(address.find_last_not_of(' ') + 1);
  }
  return address;
}

void HttpServer::Routes() {
  httplib::Server& s = *server_;
  const int threads = std::max(1, options_.threads);
  s.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  // Bodies over the limit are refused from their Content-Length, before they are read.
  s.set_payload_max_length(options_.max_body);
  s.set_read_timeout(options_.timeout_seconds, 0);
  s.set_write_timeout(options_.timeout_seconds, 0);
  s.set_keep_alive_timeout(options_.timeout_seconds);
  s.set_keep_alive_max_count(1000);
  // Headers and body go out in separate writes: without NODELAY, Nagle's wait for the
  // client's delayed ACK adds 40 ms to every answer on a kept-alive connection.
  s.set_socket_options([](int sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  });

  s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    const std::string address = ClientOf(req);
    const std::string origin = req.get_header_value("Origin");
    const bool allowed_origin =
        !origin.empty() && std::find(options_.cors_origins.begin(), options_.cors_origins.end(),
                                     origin) != options_.cors_origins.end();
    if (allowed_origin) {
      res.set_header("Access-Control-Allow-Origin", origin);
      res.set_header("Vary", "Origin");
    }
    if (int wait = limiter_.Take(address, std::chrono::steady_clock::now())) {
      res.set_header("Retry-After", std::to_string(wait));
      SendError(res, 429, "too many requests; try again later");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.method == "OPTIONS") {
      if (!allowed_origin) {
        SendError(res, 403, "cross-origin requests are not allowed from this origin");
      } else {
        res.status = 204;
        res.set_header("Access-Control-Allow-Methods", "GET, POST");
        res.set_header("Access-Control-Allow-Headers", "Content-Type");
        res.set_header("Access-Control-Max-Age", "600");
      }
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  s.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        try {
          if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
          std::fprintf(stderr, "internal error: %s\n", e.what());
        } catch (...) {
        }
        SendError(res, 500, "internal error");
      });

  // Errors the library answers itself (413, 400, 404 of an unknown route) get a JSON body.
  s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) {
      const char* why = res.status == 413   ? "request body too large"
                        : res.status == 404 ? "not found"
                        : res.status == 400 ? "bad request"
                                            : "request refused";
      SendError(res, res.status, why);
    }
  });

  if (options_.access_log) {
    s.set_logger([](const httplib::Request& req, const httplib::Response& res) {
      // No client address: the service keeps none, in the log neither.
      std::printf("%s %s %d\n", req.method.c_str(), req.path.c_str(), res.status);
      std::fflush(stdout);
    });
  }

  s.Post("/v1/games", [this](const httplib::Request& req, httplib::Response& res) {
    Send(res, service_.NewGame(req.body, ClientOf(req)));
  });
  s.Post(R"(/v1/games/([^/]+)/result)",
         [this](const httplib::Request& req, httplib::Response& res) {
           Send(res, service_.Submit(req.matches[1], req.body, ClientOf(req)));
         });
  s.Get(R"(/v1/games/([^/]+)/replay)", [this](const httplib::Request& req, httplib::Response& res) {
    Send(res, service_.Replay(req.matches[1]));
  });
  s.Get(R"(/v1/ranking/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
    Send(res, service_.Ranking(req.matches[1], req.get_param_value("offset"),
                               req.get_param_value("limit")));
  });
  s.Get("/v1/health",
        [this](const httplib::Request&, httplib::Response& res) { Send(res, service_.Health()); });
  s.Get(R"(/v1/.*)", [](const httplib::Request&, httplib::Response& res) {
    SendError(res, 404, "no such endpoint");
  });
  s.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
    int status = 404;
    std::string body;
    std::map<std::string, std::string> headers;
    if (!ServeSite(req.path, req.get_header_value("Accept-Encoding"), status, body, headers)) {
      SendError(res, status, status == 400 ? "bad path" : "not found");
      return;
    }
    res.status = status;
    for (const auto& [k, v] : headers)
      if (k != "Content-Type") res.set_header(k, v);
    // Sent through a provider of known length, which the library never compresses again:
    // a precompressed file goes out as it is stored.
    auto bytes = std::make_shared<std::string>(std::move(body));
    res.set_content_provider(
        bytes->size(), headers["Content-Type"],
        [bytes](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          return sink.write(bytes->data() + offset, length);
        });
  });
}

bool HttpServer::ServeSite(const std::string& path, const std::string& accept_encoding, int& status,
                           std::string& body, std::map<std::string, std::string>& headers) {
  status = 404;
  if (site_root_.empty()) return false;
  // The decoded path, segment by segment: no "..", ".", empty or hidden segments, no
  // backslash or NUL, so no request names anything outside the folder.
  std::string rel = path;
  if (rel.empty() || rel[0] != '/') {
    status = 400;
    return false;
  }
  if (rel.back() == '/') rel += "index.html";
  std::size_t start = 1;
  while (start <= rel.size()) {
    std::size_t end = rel.find('/', start);
    if (end == std::string::npos) end = rel.size();
    std::string seg = rel.substr(start, end - start);
    if (seg.empty() || seg[0] == '.' || seg.find('\\') != std::string::npos ||
        seg.find('\0') != std::string::npos) {
      status = 400;
      return false;
    }
    start = end + 1;
  }
  std::string file = site_root_ + rel;
  char* real = realpath(file.c_str(), nullptr);
  if (!real) return false;
  std::string resolved = real;
  std::free(real);
  if (resolved.compare(0, site_root_.size() + 1, site_root_ + "/") != 0) return false;

  headers["Content-Type"] = ContentType(rel);
  headers["Vary"] = "Accept-Encoding";
  headers["Cache-Control"] = IsHashedName(rel) ? "public, max-age=31536000, immutable" : "no-cache";
  auto accepts = [&](const char* enc) { return accept_encoding.find(enc) != std::string::npos; };
  if (accepts("br") && ReadRegularFile(resolved + ".br", body)) {
    headers["Content-Encoding"] = "br";
  } else if (accepts("gzip") && ReadRegularFile(resolved + ".gz", body)) {
    headers["Content-Encoding"] = "gzip";
  } else if (!ReadRegularFile(resolved, body)) {
    return false;
  }
  status = 200;
  return true;
}

}  // namespace mikiwame::server

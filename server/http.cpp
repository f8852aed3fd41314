/*
 * Serves HTTP for the service's JSON API and for a folder of static files, on Boost.Asio and
 * Beast. Accept takes connections in, or turns them away when a limit is reached, and hands them
 * to a Conn, which loops through reading, handling and writing. Route either fills a Reply at once
 * on the network thread or hands back a job for the worker pool, whose result is posted back to
 * the connection's strand. Bind has to succeed before Run, which blocks until Stop. Connection
 * counts, rate buckets and the file cache are shared between threads, behind mutexes or an atomic.
 */
#include "server/http.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace mikiwame::server {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

using Response = http::response<http::span_body<const char>>;
// Set on the parser of each request; a longer header ends in a 431 through ReadFailed.
constexpr std::size_t kHeaderLimit = 16 * 1024;
// Descriptors kept back from connections: databases, the site's files, the verifier's work.
constexpr int kReservedDescriptors = 64;
// An answer may take its deadline plus a second for every this many bytes.
constexpr std::size_t kSlowestReadPerSecond = 16 * 1024;
// After a refused body: how much more is read (and dropped) so the refusal reaches the client.
constexpr std::size_t kLingerBytes = 256 * 1024;
// 268,435,456 bytes of file contents. ReadCached empties the whole cache when the next file would
// pass this, rather than picking entries to evict.
constexpr std::size_t kSiteCacheBytes = 256u << 20;

// Compares the end of the path, case included, so "A.PNG" falls through to the octet-stream
// default. ServeSite passes the name that was asked for, without ".br" or ".gz", so a compressed
// sibling keeps the type of the plain file.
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

// The site's packer names files name-0123456789.ext, after their bytes: those never change.
bool IsHashedName(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  for (std::size_t dash = name.find('-'); dash != std::string::npos;
       dash = name.find('-', dash + 1)) {
    // Ten characters must lie between the dash and a dot. In "my-app-0123456789.js" the dash at 2
    // fails, since index 13 is a digit, and the dash at 6 matches, with the dot at 17. This is why
    // the loop tries later dashes too.
    if (dash + 11 >= name.size() || name[dash + 11] != '.') continue;
    if (std::all_of(name.begin() + static_cast<long>(dash) + 1,
                    name.begin() + static_cast<long>(dash) + 11,
                    [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
      return true;
  }
  return false;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX decoded (and '+' as a space in a query); false on a broken escape.
bool Decode(std::string_view in, bool query, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '%') {
      // Two more characters must follow the percent sign: "a%4" has size 3 and i = 1, so it fails
      // here, while "%41" passes and gives 4 * 16 + 1 = 65, the letter A.
      if (i + 2 >= in.size()) return false;
      int hi = HexValue(in[i + 1]), lo = HexValue(in[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += query && in[i] == '+' ? ' ' : in[i];
    }
  }
  return true;
}

// Returns the first pair whose name matches and whose value decodes. An absent key, a key without
// '=' and a broken escape all come out as an empty string, so the caller cannot tell them from
// "key=".
std::string QueryValue(std::string_view query, std::string_view key) {
  while (!query.empty()) {
    std::size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    std::size_t eq = pair.find('=');
    std::string name, value;
    // The test of eq must come before the value is decoded: npos + 1 wraps to 0, and a bare
    // "limit" would otherwise yield itself as its value.
    if (Decode(pair.substr(0, eq), true, name) && name == key && eq != std::string_view::npos &&
        Decode(pair.substr(eq + 1), true, value))
      return value;
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return "";
}

// One "bytes=a-b" range of a file of `size` bytes; anything else is ignored (the whole file).
enum class RangeKind { kNone, kOne, kUnsatisfiable };
// On kOne, from and to are both inclusive. With a size of 1000, "bytes=0-499" gives 0 and 499,
// "bytes=990-2000" gives 990 and 999, "bytes=-200" gives 800 and 999, and "bytes=1000-" cannot be
// satisfied.
RangeKind ParseRange(std::string_view v, std::size_t size, std::size_t& from, std::size_t& to) {
  constexpr std::string_view kUnit = "bytes=";
  if (v.substr(0, kUnit.size()) != kUnit) return RangeKind::kNone;
  v.remove_prefix(kUnit.size());
  if (v.find(',') != std::string_view::npos) return RangeKind::kNone;
  std::size_t dash = v.find('-');
  if (dash == std::string_view::npos) return RangeKind::kNone;
  auto number = [](std::string_view s, std::size_t& n) {
    // Eighteen digits stay below 2^63, so the sum cannot overflow a 64-bit size_t. A longer number
    // counts as malformed, and the header is then ignored.
    if (s.empty() || s.size() > 18) return false;
    n = 0;
    for (char c : s) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    return true;
  };
  std::size_t a = 0, b = 0;
  bool has_a = number(v.substr(0, dash), a), has_b = number(v.substr(dash + 1), b);
  // A side that did not parse is accepted only if it is empty. "bytes=x-5" has text before the
  // dash and no number, so the whole file is sent.
  if ((!has_a && dash != 0) || (!has_b && dash + 1 != v.size())) return RangeKind::kNone;
  if (!has_a) {  // the last b bytes
    // Covers "bytes=-" and "bytes=-0". The test for an empty file also keeps size - 1 below from
    // wrapping around.
    if (!has_b || b == 0 || size == 0) return RangeKind::kUnsatisfiable;
    from = size > b ? size - b : 0;
    to = size - 1;
    return RangeKind::kOne;
  }
  if (has_b && b < a) return RangeKind::kNone;
  // An empty file ends here for every start, so size - 1 below is computed for sizes of at least
  // 1.
  if (a >= size) return RangeKind::kUnsatisfiable;
  from = a;
  to = has_b ? std::min(b, size - 1) : size - 1;
  return RangeKind::kOne;
}

// Tells errors of Beast's HTTP parser from socket errors and timeouts by comparing the address of
// the error category. The two excluded codes belong to the same category but mean that the client
// stopped sending, which deserves no 400.
bool IsParseError(const beast::error_code& ec) {
  return &ec.category() == &http::make_error_code(http::error::bad_target).category() &&
         ec != http::error::end_of_stream && ec != http::error::partial_message;
}

}  // namespace

// A token bucket per address: 0 lets the request through and takes one token, otherwise the result
// is the number of seconds to wait, at least 1. A refused call takes nothing from the bucket. A
// rate of zero or less turns limiting off.
int RateLimiter::Take(const std::string& address, std::chrono::steady_clock::time_point now) {
  if (rate_ <= 0) return 0;
  std::lock_guard<std::mutex> lock(mu_);
  // The sweep walks the whole map under the lock, so it is kept for large maps. Buckets still
  // refilling are kept, so the map can stay above this mark.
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
    // Refills for the time since the last call and caps at the burst: with a rate of 2, a burst of
    // 10 and 7 tokens left, 5 seconds later the bucket holds 10, not 17.
    b.tokens = std::min(burst_, b.tokens + secs * rate_);
    b.last = now;
  }
  if (b.tokens >= 1) {
    b.tokens -= 1;
    return 0;
  }
  // The time until the bucket reaches one whole token, rounded up: with 0.5 tokens and a rate of
  // 0.25 it is 0.5 / 0.25 = 2 seconds.
  return std::max(1, static_cast<int>(std::ceil((1 - b.tokens) / rate_)));
}

// What a handler hands back: the status, headers and the bytes of the body (shared, so a site
// file sent to many clients at once is held once).
struct Reply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  // May be null, as in the preflight's 204; Write then sends no body and a length of zero.
  std::shared_ptr<const std::string> bytes;
  // The part of bytes to send. A range reply moves these two and leaves the shared contents alone.
  std::size_t offset = 0, length = 0;
  bool head = false;  // headers only, Content-Length of the body
};

namespace {

Reply FromAnswer(Answer a) {
  Reply r;
  r.status = a.status;
  std::string body;
  if (a.is_bytes) {
    body = std::move(a.bytes);
    r.headers.emplace_back("Content-Type", "application/octet-stream");
  } else {
    // A ready-made text wins over the json field, which is serialized just when the text is empty.
    // Both go out as JSON.
    body = !a.text.empty() ? std::move(a.text) : a.json.dump();
    r.headers.emplace_back("Content-Type", "application/json");
  }
  r.headers.emplace_back("Cache-Control", "no-store");
  // Read before the move below, which takes the contents out of body.
  r.length = body.size();
  r.bytes = std::make_shared<const std::string>(std::move(body));
  return r;
}

Reply ErrorReply(int status, const std::string& reason) {
  return FromAnswer(Error(status, reason));
}

}  // namespace

// State shared by the accept loop, the connections and the workers. Connections hold a plain
// reference to it, so it has to outlive them; the order of its members matters for that when it is
// destroyed.
struct HttpServer::Impl {
  Impl(Service* service, HttpOptions options)
      : service(service),
        o(std::move(options)),
        limiter(o.rate_per_second, o.burst),
        workers(static_cast<std::size_t>(std::max(1, o.threads))) {
    // The folder is resolved once, links included, because InsideSite compares it with resolved
    // file paths. If that fails, site_root stays empty and ServeSite answers 404. realpath
    // allocates the result, hence the free.
    if (!o.site.empty()) {
      char* real = realpath(o.site.c_str(), nullptr);
      if (real) {
        site_root = real;
        std::free(real);
      } else {
        std::fprintf(stderr, "site folder %s not found; serving the API only\n", o.site.c_str());
      }
    }
  }
  ~Impl() {
    if (reserve_fd >= 0) close(reserve_fd);
  }

  void Accept();
  // Answers a connection that is not taken in, then leaves it to be closed.
  static void Refuse(int fd, int status, const char* reason);
  // Compares text, so a proxy must be listed in the exact form the socket reports. A match has two
  // effects: the connection skips the per-address limit, and Route believes its X-Forwarded-For
  // header.
  bool Trusted(const std::string& address) const {
    return std::find(o.trusted_proxies.begin(), o.trusted_proxies.end(), address) !=
           o.trusted_proxies.end();
  }
  // Undoes what Accept counted for one connection and is called from the destructor of Conn. The
  // flag must be the one decided at accept time, or another connection's count would be taken
  // down. Entries at zero are erased, so the map does not grow with past visitors.
  void Release(const std::string& address, bool counted) {
    open.fetch_sub(1);
    if (!counted) return;
    std::lock_guard<std::mutex> lock(addresses_mu);
    auto it = per_address.find(address);
    if (it != per_address.end() && --it->second <= 0) per_address.erase(it);
  }
  bool Route(const http::request<http::string_body>& req, const std::string& address, Reply& out,
             std::function<Answer()>& slow);
  bool ServeSite(const std::string& path, const http::request<http::string_body>& req, Reply& out);
  // The real path of a regular file inside the site folder, or nothing.
  std::optional<std::string> InsideSite(const std::string& file) const;
  std::shared_ptr<const std::string> ReadCached(const std::string& resolved);

  // Null when the server was built without a service; Route then answers API paths with 404.
  Service* service;
  HttpOptions o;
  RateLimiter limiter;
  std::string site_root;

  std::mutex addresses_mu;
  std::map<std::string, int> per_address;
  std::atomic<int> open{0};
  // A starting value; Bind replaces it with one that fits the descriptor table.
  int max_connections = 1024;
  // A descriptor on /dev/null held open so that Accept can give it up for a moment when the table
  // is full; -1 when there is none.
  int reserve_fd = -1;
  int port = 0;

  // The contents together with the identity and state of the file they were read from. ReadCached
  // compares these with a new stat to notice a file that was replaced or edited.
  struct CachedFile {
    dev_t dev;
    ino_t ino;
    std::int64_t mtime_ns;
    off_t size;
    std::shared_ptr<const std::string> bytes;
  };
  std::mutex cache_mu;
  std::map<std::string, CachedFile> cache;
  std::size_t cache_bytes = 0;

  // Declared last: handlers still queued hold connections, which give their counts back above.
  net::io_context io;
  tcp::acceptor acceptor{io};
  net::steady_timer accept_retry{io};
  net::thread_pool workers;
};

namespace {

// One client connection, kept alive by the handlers of its pending operations through
// shared_from_this; when none is left, the destructor gives the counts back. Completion handlers
// run on the strand made in Accept, one at a time, so the fields need no lock. Jobs on the worker
// pool must post back before they touch them.
class Conn : public std::enable_shared_from_this<Conn> {
 public:
  Conn(HttpServer::Impl& srv, tcp::socket socket, std::string address, bool counted)
      : srv_(srv), stream_(std::move(socket)), address_(std::move(address)), counted_(counted) {}
  ~Conn() { srv_.Release(address_, counted_); }

  void Start() { WaitForRequest(); }

 private:
  void WaitForRequest() {
    if (buffer_.size() > 0) return ReadHeader();  // pipelined: the next request is here
    stream_.expires_after(std::chrono::seconds(srv_.o.idle_timeout_seconds));
    // A plain read, not a header read, so that waiting for a request has its own idle timeout and
    // a client that leaves between requests is closed without an answer.
    stream_.async_read_some(buffer_.prepare(4096),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              if (ec) return self->Close();
                              self->buffer_.commit(n);
                              self->ReadHeader();
                            });
  }

  void ReadHeader() {
    // A parser handles a single message, so each request gets a new one, with its limits set
    // before any byte is fed. The buffer carries over, since it may already hold the start of the
    // next request.
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    parser_->body_limit(srv_.o.max_body);
    timed_ = false;
    // Most requests arrive whole in one read: parsed here, without another trip through the
    // event loop.
    beast::error_code ec;
    if (ParseBuffered(ec)) return ec ? ReadFailed(ec) : Handle();
    // The header can be complete while the body is not; reading a header again would then be
    // wrong, so control moves on to the body.
    if (parser_->is_header_done()) return OnHeader();
    Deadline();
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              if (ec) return self->ReadFailed(ec);
                              self->OnHeader();
                            });
  }

  // Feeds the parser what has arrived: true once the request is whole or refused (`ec`),
  // false while it needs more from the socket.
  bool ParseBuffered(beast::error_code& ec) {
    ec = {};
    while (!parser_->is_done()) {
      if (buffer_.size() == 0) return false;
      // One put may use just part of the buffer, such as the header alone, which is why this
      // loops. Bytes the parser did not take stay in the buffer, and the next read is appended to
      // them.
      buffer_.consume(parser_->put(buffer_.data(), ec));
      if (ec == http::error::need_more) {
        ec = {};
        return false;
      }
      if (ec) return true;
    }
    return true;
  }

  // One deadline for the whole request, headers and body, from its first byte: a slow client
  // is cut off.
  void Deadline() {
    if (timed_) return;
    timed_ = true;
    stream_.expires_after(std::chrono::seconds(srv_.o.timeout_seconds));
  }

  void OnHeader() {
    // A request without a body, such as a GET, is complete as soon as its header is.
    if (parser_->is_done()) return Handle();
    auto& req = parser_->get();
    // Such a client holds its body back until it sees the interim answer, so waiting for the body
    // straight away could stall both sides. The text is static because the write goes on after
    // this method returns.
    if (beast::iequals(req[http::field::expect], "100-continue")) {
      static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      Deadline();
      net::async_write(stream_, net::buffer(kContinue),
                       [self = shared_from_this()](beast::error_code ec, std::size_t) {
                         if (ec) return self->Close();
                         self->ReadBody();
                       });
      return;
    }
    ReadBody();
  }

  void ReadBody() {
    beast::error_code ec;
    if (ParseBuffered(ec)) return ec ? ReadFailed(ec) : Handle();
    Deadline();
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                       if (ec) return self->ReadFailed(ec);
                       self->Handle();
                     });
  }

  void ReadFailed(const beast::error_code& ec) {
    // The two limit errors share the parser's error category, so they must be tested before
    // IsParseError, which would turn them into a 400.
    if (ec == http::error::body_limit) return Refuse(413, "request body too large");
    if (ec == http::error::header_limit) return Refuse(431, "request headers too large");
    if (IsParseError(ec)) return Refuse(400, "bad request");
    Close();  // the deadline passed, or the client left
  }

  void Refuse(int status, const char* reason) {
    // The rest of a refused request may still be on its way, and the start of the next one cannot
    // be found in it, so the connection ends after this answer. Version 11 stands in for the
    // request's own, which may not have been parsed.
    close_after_ = true;
    Reply r = ErrorReply(status, reason);
    Write(r, 11);
  }

  void Handle() {
    http::request<http::string_body> req = parser_->release();
    parser_.reset();
    // Kept in fields because req ends with this method, while the answer may be written much later
    // by a worker's job.
    version_ = req.version();
    keep_alive_ = req.keep_alive();
    head_ = req.method() == http::verb::head;
    if (srv_.o.access_log) {
      // The query is cut off, so the log holds the method and the path without parameters.
      std::string_view target(req.target().data(), req.target().size());
      last_target_ =
          std::string(req.method_string()) + " " + std::string(target.substr(0, target.find('?')));
    }
    Reply out;
    std::function<Answer()> slow;
    if (srv_.Route(req, address_, out, slow)) return Write(out, version_);
    // The service's own work runs on its threads; the connection waits without one.
    net::post(srv_.workers, [self = shared_from_this(), slow = std::move(slow),
                             headers = std::move(out.headers)]() mutable {
      Reply r;
      // An exception leaving a pool thread would end the process; here it becomes a 500, with the
      // details going to stderr alone.
      try {
        r = FromAnswer(slow());
      } catch (const std::exception& e) {
        std::fprintf(stderr, "internal error: %s\n", e.what());
        r = ErrorReply(500, "internal error");
      }
      // Added after the try block so that the 500 carries the cross-origin headers as well.
      r.headers.insert(r.headers.end(), headers.begin(), headers.end());
      // Back to the strand, since Write changes fields and starts a socket operation.
      net::post(self->stream_.get_executor(),
                [self, r = std::move(r)] { self->Write(r, self->version_); });
    });
  }

  void Write(const Reply& r, unsigned version) {
    // The asynchronous write reads from res_, whose body merely points into these bytes, so both
    // live in the connection until the handler runs.
    bytes_ = r.bytes;
    res_ = Response{};
    res_.version(version);
    res_.result(static_cast<unsigned>(r.status));
    // insert adds a field without replacing one of the same name, so a site file can carry Vary
    // for both Accept-Encoding and Origin.
    for (const auto& [k, v] : r.headers) res_.insert(k, v);
    const std::size_t length = bytes_ ? r.length : 0;
    // A HEAD request gets the Content-Length of the full answer with no body behind it.
    if (!r.head && !head_ && bytes_) res_.body() = {bytes_->data() + r.offset, length};
    res_.content_length(length);
    res_.keep_alive(keep_alive_ && !close_after_);
    if (srv_.o.access_log && !last_target_.empty()) {
      // No client address: the service keeps none, in the log neither.
      std::printf("%s %d\n", last_target_.c_str(), r.status);
      std::fflush(stdout);
    }
    // A body of 1 MiB adds 1,048,576 / 16,384 = 64 seconds to the timeout; one below 16 KiB adds
    // none.
    stream_.expires_after(std::chrono::seconds(srv_.o.timeout_seconds) +
                          std::chrono::seconds(length / kSlowestReadPerSecond));
    http::async_write(stream_, res_,
                      [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        self->bytes_.reset();
                        if (ec) return self->Close();
                        // Tested before keep_alive_, because a refused request needs the slower
                        // close of Linger, while an ordinary last answer can be closed directly.
                        if (self->close_after_) return self->Linger();
                        if (!self->keep_alive_) return self->Close();
                        self->WaitForRequest();
                      });
  }

  // The answer is out; whatever more the client sends is read and dropped for a moment, up to
  // a bound, so closing does not reset the connection before the client has read it.
  void Linger() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    // Set once for the whole drain. DrainSome does not renew it, so a client that keeps sending
    // gets one second in total.
    stream_.expires_after(std::chrono::seconds(1));
    DrainSome();
  }
  void DrainSome() {
    buffer_.consume(buffer_.size());
    stream_.async_read_some(buffer_.prepare(16 * 1024),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              self->drained_ += n;
                              if (ec || self->drained_ > kLingerBytes) return self->Close();
                              self->DrainSome();
                            });
  }

  void Close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
  }

  std::string last_target_;
  HttpServer::Impl& srv_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  Response res_;
  std::shared_ptr<const std::string> bytes_;
  std::string address_;
  bool counted_;
  unsigned version_ = 11;
  bool keep_alive_ = false;
  bool head_ = false;
  bool close_after_ = false;
  bool timed_ = false;  // this request's deadline is set
  std::size_t drained_ = 0;
};

}  // namespace

void HttpServer::Impl::Refuse(int fd, int status, const char* reason) {
  // Best effort on a fresh socket, whose send buffer is empty: never waits.
  const std::string body = Error(status, reason).json.dump();
  // Callers pass 429 or 503, the two statuses whose reason phrases are built here.
  const std::string text = "HTTP/1.1 " + std::to_string(status) +
                           (status == 429 ? " Too Many Requests" : " Service Unavailable") +
                           "\r\nContent-Type: application/json\r\nRetry-After: 1\r\n"
                           "Connection: close\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n" + body;
  // MSG_NOSIGNAL turns a write to a client that has left into an error return instead of a
  // SIGPIPE, which by default would end the process.
  [[maybe_unused]] ssize_t sent = send(fd, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  char drop[4096];
  // Takes in what has already arrived, because closing a socket with unread data can reset the
  // connection and lose the answer.
  while (recv(fd, drop, sizeof drop, MSG_DONTWAIT) > 0) {
  }
  shutdown(fd, SHUT_WR);
}

void HttpServer::Impl::Accept() {
  // Gives each connection a strand of its own. One accept is pending at a time: the handler starts
  // the next as its last step.
  acceptor.async_accept(net::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || !acceptor.is_open()) return;
    if (ec == net::error::no_descriptors || ec.value() == ENFILE) {
      // The table is full: take the waiting client with the reserve descriptor, tell it so and
      // close it at once rather than leave it waiting, then try again shortly.
      if (reserve_fd >= 0) {
        // Closing the reserve frees the one slot that accept needs. It is opened again after the
        // client's descriptor is closed, to be ready for the next round.
        close(reserve_fd);
        int fd = accept(acceptor.native_handle(), nullptr, nullptr);
        if (fd >= 0) {
          Refuse(fd, 503, "the server is full; try again later");
          close(fd);
        }
        reserve_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
      }
      // The waiting client would make a new accept fail at once, so without this pause the loop
      // would spin.
      accept_retry.expires_after(std::chrono::milliseconds(50));
      accept_retry.async_wait([this](beast::error_code e) {
        if (!e) Accept();
      });
      return;
    }
    if (!ec) {
      beast::error_code aec;
      tcp::endpoint peer = socket.remote_endpoint(aec);
      std::string address = aec ? std::string() : peer.address().to_string();
      const bool counted = !Trusted(address);
      const char* full = nullptr;
      int status = 0;
      // Nothing else raises open, and accept handlers do not overlap, so the count cannot pass the
      // limit between this check and the increment below.
      if (open.load() >= max_connections) {
        full = "the server is full; try again later";
        status = 503;
      } else if (counted) {
        std::lock_guard<std::mutex> lock(addresses_mu);
        // Creates the entry at zero if it is missing. With a limit of zero the refusal below
        // erases it again, so refused addresses leave nothing behind.
        int& n = per_address[address];
        if (n >= o.connections_per_address) {
          if (n == 0) per_address.erase(address);
          full = "too many connections from this address";
          status = 429;
        } else {
          ++n;
        }
      }
      if (full) {
        Refuse(socket.native_handle(), status, full);
        socket.close(aec);
      } else {
        // Both counts are now taken, and the Conn built below owes them back through Release. A
        // refused connection has raised neither.
        open.fetch_add(1);
        socket.set_option(tcp::no_delay(true), aec);
        std::make_shared<Conn>(*this, std::move(socket), std::move(address), counted)->Start();
      }
    }
    Accept();
  });
}

std::optional<std::string> HttpServer::Impl::InsideSite(const std::string& file) const {
  char* real = realpath(file.c_str(), nullptr);
  if (!real) return std::nullopt;
  std::string resolved = real;
  std::free(real);
  // realpath has followed the links, so one that leads out of the folder fails here. The slash
  // matters: without it a root of "/srv/site" would also match "/srv/site-old/a".
  if (resolved.compare(0, site_root.size() + 1, site_root + "/") != 0) return std::nullopt;
  struct stat st {};
  if (stat(resolved.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return resolved;
}

// Runs stat on each call, so a changed file is noticed at its next request. Takes a path already
// resolved by InsideSite, and returns null if the file cannot be opened or is not a regular one.
std::shared_ptr<const std::string> HttpServer::Impl::ReadCached(const std::string& resolved) {
  struct stat st {};
  if (stat(resolved.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  const std::int64_t mtime = std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
  {
    std::lock_guard<std::mutex> lock(cache_mu);
    auto it = cache.find(resolved);
    if (it != cache.end() && it->second.dev == st.st_dev && it->second.ino == st.st_ino &&
        it->second.mtime_ns == mtime && it->second.size == st.st_size)
      return it->second.bytes;
  }
  // Read without the lock, so a slow disk does not hold up cache hits. Two threads may load the
  // same file at once; the later one replaces the entry.
  std::ifstream in(resolved, std::ios::binary);
  if (!in) return nullptr;
  std::ostringstream ss;
  ss << in.rdbuf();
  auto bytes = std::make_shared<const std::string>(ss.str());
  std::lock_guard<std::mutex> lock(cache_mu);
  if (cache_bytes + bytes->size() > kSiteCacheBytes) {
    // Replies still being sent hold their own reference to the bytes, so clearing the map does not
    // pull them away.
    cache.clear();
    cache_bytes = 0;
  }
  auto& slot = cache[resolved];
  // A changed file replaces its old entry, whose size must come off the total first or it would
  // stay counted.
  if (slot.bytes) cache_bytes -= slot.bytes->size();
  slot = {st.st_dev, st.st_ino, mtime, st.st_size, bytes};
  cache_bytes += bytes->size();
  return bytes;
}

// The answer goes into out, errors included, and the result is true in every case.
bool HttpServer::Impl::ServeSite(const std::string& path,
                                 const http::request<http::string_body>& req, Reply& out) {
  auto not_found = [&](int status) {
    out = ErrorReply(status, status == 400 ? "bad path" : "not found");
    return true;
  };
  if (site_root.empty()) return not_found(404);
  // The decoded path, segment by segment: no "..", ".", empty or hidden segments, no
  // backslash or NUL, so no request names anything outside the folder.
  std::string rel = path;
  if (rel.empty() || rel[0] != '/') return not_found(400);
  // "/" becomes "/index.html" and "/help/" becomes "/help/index.html".
  if (rel.back() == '/') rel += "index.html";
  std::size_t start = 1;
  while (start <= rel.size()) {
    std::size_t end = rel.find('/', start);
    if (end == std::string::npos) end = rel.size();
    std::string seg = rel.substr(start, end - start);
    // Since the path is already decoded, an escaped "%2e%2e" shows up here as ".." and is refused.
    // The test for a leading dot covers ".", ".." and hidden names together.
    if (seg.empty() || seg[0] == '.' || seg.find('\\') != std::string::npos ||
        seg.find('\0') != std::string::npos)
      return not_found(400);
    start = end + 1;
  }
  const std::string file = site_root + rel;
  // The plain file must exist even when a compressed sibling would be sent in its place.
  if (!InsideSite(file)) return not_found(404);

  // Every file sent, the precompressed siblings too, passes the same check.
  const std::string accept(req[http::field::accept_encoding]);
  auto accepts = [&](const char* enc) { return accept.find(enc) != std::string::npos; };
  std::shared_ptr<const std::string> bytes;
  std::string encoding;
  // Brotli is tried first, then gzip. A sibling that is missing or unreadable leaves bytes null,
  // and the search moves on, in the end to the plain file.
  for (const auto& [enc, ext] : {std::pair{"br", ".br"}, std::pair{"gzip", ".gz"}}) {
    if (!accepts(enc)) continue;
    if (auto sibling = InsideSite(file + ext)) bytes = ReadCached(*sibling);
    if (bytes) {
      encoding = enc;
      break;
    }
  }
  if (!bytes) {
    auto resolved = InsideSite(file);
    if (resolved) bytes = ReadCached(*resolved);
  }
  if (!bytes) return not_found(404);

  out.status = 200;
  out.headers = {
      {"Content-Type", ContentType(rel)},
      {"Vary", "Accept-Encoding"},
      {"Accept-Ranges", "bytes"},
      {"Cache-Control", IsHashedName(rel) ? "public, max-age=31536000, immutable" : "no-cache"}};
  if (!encoding.empty()) out.headers.emplace_back("Content-Encoding", encoding);
  out.bytes = bytes;
  out.offset = 0;
  out.length = bytes->size();
  // One range of the bytes sent gets 206; several, or one with If-Range, get the whole file.
  auto range = req.find(http::field::range);
  // Positions count within the bytes being sent, so for a compressed sibling they refer to the
  // compressed form.
  if (range != req.end() && req.find(http::field::if_range) == req.end()) {
    std::size_t from = 0, to = 0;
    switch (ParseRange(std::string_view(range->value().data(), range->value().size()),
                       bytes->size(), from, to)) {
      case RangeKind::kNone:
        break;
      case RangeKind::kOne:
        out.status = 206;
        out.offset = from;
        // Both ends are inclusive: 0 to 499 is 500 bytes.
        out.length = to - from + 1;
        out.headers.emplace_back("Content-Range", "bytes " + std::to_string(from) + "-" +
                                                      std::to_string(to) + "/" +
                                                      std::to_string(bytes->size()));
        break;
      case RangeKind::kUnsatisfiable: {
        Reply refused = ErrorReply(416, "range not satisfiable");
        refused.headers.emplace_back("Content-Range", "bytes */" + std::to_string(bytes->size()));
        // Replaces the whole reply, so the file's own headers, its encoding and its long cache
        // time do not end up on the error.
        out = std::move(refused);
        break;
      }
    }
  }
  return true;
}

// Fills `out` and answers true, or leaves the work to `slow` (run on the service's threads) with
// the headers already in `out`.
bool HttpServer::Impl::Route(const http::request<http::string_body>& req, const std::string& peer,
                             Reply& out, std::function<Answer()>& slow) {
  std::string address = peer;
  auto fwd = req.find("X-Forwarded-For");
  if (Trusted(peer) && fwd != req.end()) {
    // The last hop is the one the trusted proxy added itself.
    std::string v(fwd->value());
    std::size_t comma = v.rfind(',');
    // From "a, b" this takes " b" and the trims leave "b". For an entry of blanks the first trim
    // empties the string, and the second then erases from npos + 1, which is 0, without harm.
    address = v.substr(comma == std::string::npos ? 0 : comma + 1);
    address.erase(0, address.find_first_not_of(' '));
    address.erase(address.find_last_not_of(' ') + 1);
  }
  std::vector<std::pair<std::string, std::string>> cors;
  const std::string origin(req[http::field::origin]);
  const bool allowed_origin =
      !origin.empty() &&
      std::find(o.cors_origins.begin(), o.cors_origins.end(), origin) != o.cors_origins.end();
  if (allowed_origin) {
    cors.emplace_back("Access-Control-Allow-Origin", origin);
    // The answer differs by origin, so shared caches must not give one origin's copy to another.
    cors.emplace_back("Vary", "Origin");
  }
  // Replies completed in this method leave through here, so refusals carry the cross-origin
  // headers too and a page on an allowed origin can read them.
  auto done = [&](Reply r) {
    r.headers.insert(r.headers.end(), cors.begin(), cors.end());
    out = std::move(r);
    return true;
  };
  const http::verb method = req.method();
  std::string_view target(req.target().data(), req.target().size());
  std::size_t q = target.find('?');
  std::string_view query = q == std::string_view::npos ? "" : target.substr(q + 1);
  std::string path;
  // A '+' in the path stays a plus; it means a space just in the query.
  if (!Decode(target.substr(0, q), false, path)) return done(ErrorReply(400, "bad path"));
  // The API is rate-limited; the site's files are cheap, cached and loaded many at a time.
  const bool api = path.compare(0, 4, "/v1/") == 0 || path == "/v1";
  if (api || method == http::verb::options) {
    if (int wait = limiter.Take(address, std::chrono::steady_clock::now())) {
      Reply r = ErrorReply(429, "too many requests; try again later");
      r.headers.emplace_back("Retry-After", std::to_string(wait));
      return done(std::move(r));
    }
  }
  if (method == http::verb::options) {
    if (!allowed_origin)
      return done(ErrorReply(403, "cross-origin requests are not allowed from this origin"));
    Reply r;
    r.status = 204;
    // The answer to a browser's preflight request, which the browser may reuse for 600 seconds
    // before it asks again.
    r.headers = {{"Access-Control-Allow-Methods", "GET, POST"},
                 {"Access-Control-Allow-Headers", "Content-Type"},
                 {"Access-Control-Max-Age", "600"}};
    return done(std::move(r));
  }

  const bool get = method == http::verb::get || method == http::verb::head;
  const bool post = method == http::verb::post;

  // /v1/games/{id}/{what}: the id is one segment.
  auto game_route = [&](std::string_view what, std::string& id) {
    constexpr std::string_view kGames = "/v1/games/";
    if (path.compare(0, kGames.size(), kGames) != 0) return false;
    std::string rest = path.substr(kGames.size());
    std::size_t slash = rest.find('/');
    // For "/v1/games/abc/replay" the rest is "abc/replay" and the id "abc". "abc/x/replay" fails,
    // because what follows the first slash is "x/replay". The id is left untouched unless the
    // route matches.
    if (slash == 0 || slash == std::string::npos || rest.substr(slash + 1) != what) return false;
    id = rest.substr(0, slash);
    return true;
  };
  std::string id;
  if (api) {
    if (!service) return done(ErrorReply(404, "no such endpoint"));
    Service& s = *service;
    const bool head = method == http::verb::head;
    // Runs the service call on the network thread itself, so what is answered this way has to be
    // quick: a slow call would hold up other connections.
    auto now = [&](Answer a) {
      Reply r = FromAnswer(std::move(a));
      r.head = head;
      return done(std::move(r));
    };
    if (post && path == "/v1/games") {
      // The body, id and address are captured by value because req and the locals are gone when a
      // worker runs the job. The service is captured by reference and must still exist then.
      slow = [&s, body = req.body(), address] { return s.NewGame(body, address); };
    } else if (post && game_route("result", id)) {
      slow = [&s, id, body = req.body(), address] { return s.Submit(id, body, address); };
    } else if (get && game_route("replay", id)) {
      slow = [&s, id] { return s.Replay(id); };
    } else if (get && path.compare(0, 12, "/v1/ranking/") == 0 &&
               path.find('/', 12) == std::string::npos && path.size() > 12) {
      return now(s.Ranking(path.substr(12), QueryValue(query, "offset"), QueryValue(query, "limit"),
                           QueryValue(query, "period")));
    } else if (get && path == "/v1/daily") {
      return now(s.Daily());
    } else if (get && path == "/v1/health") {
      return now(s.Health());
    } else {
      return done(ErrorReply(404, "no such endpoint"));
    }
    out.headers = std::move(cors);
    return false;
  }
  if (!get) return done(ErrorReply(404, "not found"));
  Reply r;
  ServeSite(path, req, r);
  // Set after the call, since ServeSite may replace the whole reply on an error.
  r.head = method == http::verb::head;
  return done(std::move(r));
}

// Keeps a pointer to the service, which must outlive the server.
HttpServer::HttpServer(Service& service, HttpOptions options)
    : impl_(std::make_unique<Impl>(&service, std::move(options))) {}

HttpServer::HttpServer(HttpOptions options)
    : impl_(std::make_unique<Impl>(nullptr, std::move(options))) {}

// Waits for the jobs in the pool before the Impl goes, because they use it and post to its
// io_context. Run must have returned by then, as its threads use the same state.
HttpServer::~HttpServer() {
  impl_->workers.join();
}

int HttpServer::Port() const {
  return impl_->port;
}

int HttpServer::OpenConnections() const {
  return impl_->open.load();
}

bool HttpServer::Bind() {
  Impl& m = *impl_;
  // As many descriptors as the system lets this process have: each connection is one.
  rlimit lim{};
  if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
    // Read again because raising the limit may have failed; the sums below need the value in
    // force.
    getrlimit(RLIMIT_NOFILE, &lim);
  }
  const long table = lim.rlim_cur == RLIM_INFINITY ? 1 << 20 : static_cast<long>(lim.rlim_cur);
  // A table of 1024 leaves 1024 - 64 = 960 connections, and a very small one still gives 16. A
  // configured maximum can lower this but not raise it; zero or less means as many as fit.
  const long fits = std::max(16L, table - kReservedDescriptors);
  m.max_connections =
      static_cast<int>(m.o.max_connections > 0 ? std::min<long>(m.o.max_connections, fits) : fits);
  // Taken now, while descriptors are free. The check keeps a second call from leaking the first
  // one.
  if (m.reserve_fd < 0) m.reserve_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);

  beast::error_code ec;
  auto address = net::ip::make_address(m.o.host == "localhost" ? "127.0.0.1" : m.o.host, ec);
  if (ec) {
    // The host is not a numeric address, so it is looked up and the first result is used.
    tcp::resolver resolver(m.io);
    auto found = resolver.resolve(m.o.host, "", ec);
    if (ec || found.empty()) return false;
    address = found.begin()->endpoint().address();
  }
  tcp::endpoint ep(address, static_cast<unsigned short>(m.o.port));
  m.acceptor.open(ep.protocol(), ec);
  if (ec) return false;
  // Has to come before bind: it lets a restarted server take the port while old connections are
  // still winding down.
  m.acceptor.set_option(net::socket_base::reuse_address(true), ec);
  m.acceptor.bind(ep, ec);
  if (ec) return false;
  m.acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) return false;
  // Asks the socket, because a configured port of 0 lets the system choose one.
  m.port = m.acceptor.local_endpoint().port();
  return true;
}

void HttpServer::Run() {
  Impl& m = *impl_;
  if (!m.acceptor.is_open()) return;
  m.Accept();
  // A few threads for reading and writing; the service's work has threads of its own.
  const unsigned io_threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  std::vector<std::thread> extra;
  for (unsigned i = 1; i < io_threads; ++i) extra.emplace_back([&m] { m.io.run(); });
  m.io.run();
  for (auto& t : extra) t.join();
}

void HttpServer::Stop() {
  Impl& m = *impl_;
  net::post(m.io, [&m] {
    beast::error_code ignored;
    m.acceptor.close(ignored);
    m.accept_retry.cancel();
  });
  // Tells the threads inside io.run to return as soon as they can, without waiting for open
  // connections to finish; Run then joins its extra threads.
  m.io.stop();
}

}  // namespace mikiwame::server

// The floor for the ranking service's benchmark: the same HTTP library and as many I/O threads,
// answering one constant body as fast as it can, with nothing else on the path.
#include <algorithm>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

// Filled in main before the extra threads start and only read afterwards, so the connections share
// it without a lock.
std::string body;

// One client connection, alternating Read and Answer. Each pending handler holds a shared_ptr to
// it, so it must be owned by one before Read is called, and it goes away once a handler starts
// nothing further.
class Conn : public std::enable_shared_from_this<Conn> {
 public:
  explicit Conn(tcp::socket s) : stream_(std::move(s)) {}
  void Read() {
    // A fresh request keeps the last one's fields out; buffer_ stays, as it may already hold bytes
    // of the next request.
    req_ = {};
    // Long enough that the benchmark's idle connections stay for a whole row.
    stream_.expires_after(std::chrono::seconds(60));
    http::async_read(stream_, buffer_, req_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                       if (!ec) self->Answer();
                     });
  }

 private:
  void Answer() {
    res_ = {http::status::ok, req_.version()};
    res_.set(http::field::content_type, "application/json");
    res_.set(http::field::cache_control, "no-store");
    res_.body() = body;
    res_.keep_alive(req_.keep_alive());
    // Derives Content-Length from the body, so it comes after the body is set.
    res_.prepare_payload();
    // The write only refers to res_, which is why the response is a member and not a local.
    http::async_write(stream_, res_,
                      [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        if (!ec && self->res_.keep_alive()) self->Read();
                      });
  }
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  http::request<http::string_body> req_;
  http::response<http::string_body> res_;
};

void Accept(tcp::acceptor& a, net::io_context& io) {
  // A strand per connection keeps its handlers and its timeout from running at once on different
  // threads.
  a.async_accept(net::make_strand(io), [&a, &io](beast::error_code ec, tcp::socket s) {
    if (!ec) {
      s.set_option(tcp::no_delay(true), ec);
      std::make_shared<Conn>(std::move(s))->Read();
    }
    // Accepts again after a failure too; this pending accept also keeps io.run() from returning.
    Accept(a, io);
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: server_bench_floor PORT BODY_FILE (port 0: any, printed)\n");
    return 2;
  }
  if (FILE* f = std::fopen(argv[2], "rb")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) body.append(buf, n);
    std::fclose(f);
  }
  net::io_context io;
  beast::error_code ec;
  tcp::acceptor a(io);
  tcp::endpoint ep(net::ip::make_address("127.0.0.1"),
                   static_cast<unsigned short>(std::atoi(argv[1])));
  a.open(ep.protocol(), ec);
  // Must precede bind to have effect; each step is skipped once ec holds an error.
  if (!ec) a.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) a.bind(ep, ec);
  if (!ec) a.listen(net::socket_base::max_listen_connections, ec);
  if (ec) return 1;
  std::printf("listening on http://127.0.0.1:%d/\n", a.local_endpoint().port());
  // The run below does not end by itself, so a piped reader would otherwise wait for the port.
  std::fflush(stdout);
  Accept(a, io);
  // The service's I/O thread count.
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  std::vector<std::thread> extra;
  // Counts from 1 because the main thread runs io too: 4 threads means 3 extra.
  for (unsigned i = 1; i < threads; ++i) extra.emplace_back([&io] { io.run(); });
  io.run();
}

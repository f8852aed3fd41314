// The floor for the ranking service's benchmark: the same HTTP library, thread count and
// timeouts, answering one constant body as fast as it can.
#include <httplib.h>
#include <netinet/tcp.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: server_bench_floor PORT BODY_FILE (port 0: any, printed)\n");
    return 2;
  }
  std::string body;
  if (FILE* f = std::fopen(argv[2], "rb")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) body.append(buf, n);
    std::fclose(f);
  }
  httplib::Server s;
  s.new_task_queue = [] { return new httplib::ThreadPool(8); };
  s.set_keep_alive_max_count(1000);
  // Headers and body go out in separate writes: without NODELAY, Nagle's wait for the
  // client's delayed ACK adds 40 ms to every answer on a kept-alive connection.
  s.set_socket_options([](int sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  });
  s.set_keep_alive_timeout(10);
  s.Get(R"(/.*)", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(body, "application/json");
    res.set_header("Cache-Control", "no-store");
  });
  int port = std::atoi(argv[1]);
  if (port == 0)
    port = s.bind_to_any_port("127.0.0.1");
  else if (!s.bind_to_port("127.0.0.1", port))
    port = -1;
  if (port <= 0) return 1;
  std::printf("listening on http://127.0.0.1:%d/\n", port);
  std::fflush(stdout);
  return s.listen_after_bind() ? 0 : 1;
}

#include "platform/native/instance_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

namespace {

// The runtime folder only when it is what it should be: our own directory that nobody else
// may write into. Otherwise another user could plant the lock file.
bool PrivateDir(const std::string& dir) {
  struct stat st;
  if (dir.empty() || dir[0] != '/') return false;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return st.st_uid == getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string FileSafe(const std::string& name) {
  std::string s = name;
  for (char& c : s) {
    if (c == '/' || c == '\0') c = '_';
  }
  return s;
}

// -1 when the lock cannot be made at all; -2 when another process holds it.
int LockFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    close(fd);
    return err == EWOULDBLOCK ? -2 : -1;
  }
  return fd;
}

// A name in the abstract socket namespace: no file anywhere, gone when the process is.
int LockSocket(const std::string& name) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un addr;
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  std::string id = name + "-" + std::to_string(getuid());
  std::size_t len = std::min(id.size(), sizeof addr.sun_path - 1);
  std::memcpy(addr.sun_path + 1, id.data(), len);
  socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + len);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), size) != 0) {
    int err = errno;
    close(fd);
    return err == EADDRINUSE ? -2 : -1;
  }
  return fd;
}

sockaddr_un RaiseAddress(const std::string& name, socklen_t& size) {
  sockaddr_un addr;
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  const std::string id = "mikiwame-raise-" + std::to_string(getuid()) + "-" + FileSafe(name);
  const std::size_t len = std::min(id.size(), sizeof addr.sun_path - 1);
  std::memcpy(addr.sun_path + 1, id.data(), len);
  size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + len);
  return addr;
}

// Anyone may reach a name in the abstract namespace: only this user's processes count.
bool PeerIsUs(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

// Reads up to n bytes within timeoutMs; the count read, or -1.
ssize_t ReadWithin(int fd, char* buf, std::size_t n, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) != 1) return -1;
  return read(fd, buf, n);
}

constexpr char kRaise[] = "raise\n";
constexpr char kRaised[] = "ok\n";

}  // namespace

RaiseRequests::~RaiseRequests() {
  Stop();
}

bool RaiseRequests::Listen(const std::string& name, std::function<void()> onAsk) {
  Stop();
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  socklen_t size = 0;
  sockaddr_un addr = RaiseAddress(name, size);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), size) != 0 || listen(fd, 4) != 0 ||
      pipe2(stopPipe_, O_CLOEXEC) != 0) {
    close(fd);
    return false;
  }
  fd_ = fd;
  const int stop = stopPipe_[0];
  thread_ = std::thread([fd, stop, onAsk = std::move(onAsk)] {
    for (;;) {
      pollfd p[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
      if (poll(p, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (p[1].revents) return;
      if (!(p[0].revents & POLLIN)) continue;
      const int peer = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (peer < 0) continue;
      char buf[sizeof kRaise] = {};
      // A stalled peer costs at most a second of this thread, never the game's.
      if (PeerIsUs(peer) &&
          ReadWithin(peer, buf, sizeof kRaise - 1, 1000) ==
              static_cast<ssize_t>(sizeof kRaise - 1) &&
          std::memcmp(buf, kRaise, sizeof kRaise - 1) == 0) {
        onAsk();
        (void)!write(peer, kRaised, sizeof kRaised - 1);
      }
      close(peer);
    }
  });
  return true;
}

void RaiseRequests::Stop() {
  if (thread_.joinable()) {
    (void)!write(stopPipe_[1], "x", 1);
    thread_.join();
  }
  for (int* fd : {&fd_, &stopPipe_[0], &stopPipe_[1]}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

bool AskToRaise(const std::string& name, int timeoutMs) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  socklen_t size = 0;
  sockaddr_un addr = RaiseAddress(name, size);
  bool raised = false;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), size) == 0 && PeerIsUs(fd) &&
      write(fd, kRaise, sizeof kRaise - 1) == static_cast<ssize_t>(sizeof kRaise - 1)) {
    char buf[sizeof kRaised] = {};
    raised = ReadWithin(fd, buf, sizeof kRaised - 1, timeoutMs) > 0 &&
             std::memcmp(buf, kRaised, sizeof kRaised - 1) == 0;
  }
  close(fd);
  return raised;
}

NamedLock::~NamedLock() {
  Release();
}

std::string DisplaySession() {
  const char* x = std::getenv("DISPLAY");
  if (x && *x) {
    // ":0", ":0.0" and "unix:0" are one server; the screen number does not matter.
    std::string d = x;
    if (d.compare(0, 5, "unix:") == 0) d.erase(0, 4);
    std::size_t colon = d.rfind(':');
    std::size_t dot = d.find('.', colon == std::string::npos ? 0 : colon);
    if (dot != std::string::npos) d.erase(dot);
    return d;
  }
  const char* w = std::getenv("WAYLAND_DISPLAY");
  if (w && *w) return std::string("wayland:") + w;
  return "";
}

bool NamedLock::Acquire(const std::string& name) {
  // Never $XDG_RUNTIME_DIR: copies started with and without it must meet at one lock.
  return Acquire(name, "/run/user/" + std::to_string(getuid()));
}

bool NamedLock::Acquire(const std::string& name, const std::string& runtimeDir) {
  Release();
  int fd = -1;
  if (PrivateDir(runtimeDir)) fd = LockFile(runtimeDir + "/" + FileSafe(name) + ".lock");
  if (fd == -2) return false;
  if (fd < 0) fd = LockSocket(name);
  if (fd < 0) return false;
  fd_ = fd;
  return true;
}

void NamedLock::Release() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

}  // namespace platform

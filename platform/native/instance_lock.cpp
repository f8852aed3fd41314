#include "platform/native/instance_lock.h"

#include <fcntl.h>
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

}  // namespace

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

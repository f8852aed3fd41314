// Per-user single-instance lock that the system drops when the process dies.
#pragma once

#include <string>

namespace platform {

class NamedLock {
 public:
  NamedLock() = default;
  ~NamedLock();
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;
  // False when another process holds the lock of that name, or it cannot be made at all.
  bool Acquire(const std::string& name);
  void Release();

 private:
  int fd_ = -1;
};

}  // namespace platform

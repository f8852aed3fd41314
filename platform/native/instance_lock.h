// Per-user single-instance lock that the system drops when the process dies.
#pragma once

#include <functional>
#include <string>
#include <thread>

namespace platform {

// The display session a copy of the game shows on, as the environment names it (":0" for
// DISPLAY=:0.0); "" when there is none. Two copies on one display are one session.
std::string DisplaySession();

class NamedLock {
 public:
  NamedLock() = default;
  ~NamedLock();
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;
  // False when another process holds the lock of that name, or it cannot be made at all.
  // The lock is found from the user id alone: a file in the user's runtime folder
  // (/run/user/<uid>) when that is private, else a name in the abstract socket space.
  bool Acquire(const std::string& name);
  // The same with the runtime folder given; "" for the socket alone.
  bool Acquire(const std::string& name, const std::string& runtimeDir);
  void Release();

 private:
  int fd_ = -1;
};

// The copy holding a lock shows its window when a later copy of the same user asks: the later
// one cannot start, and the player should see the game that runs.
class RaiseRequests {
 public:
  RaiseRequests() = default;
  ~RaiseRequests();
  RaiseRequests(const RaiseRequests&) = delete;
  RaiseRequests& operator=(const RaiseRequests&) = delete;
  // Listens for requests on a thread of its own and calls onAsk there for each one from a
  // process of this user; false when the name cannot be had.
  bool Listen(const std::string& name, std::function<void()> onAsk);
  void Stop();

 private:
  int fd_ = -1, stopPipe_[2] = {-1, -1};
  std::thread thread_;
};

// Asks the copy listening under name to show its window; true once it said it will.
bool AskToRaise(const std::string& name, int timeoutMs);

}  // namespace platform

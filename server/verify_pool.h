// Replays checked in worker processes: the checker plays a whole game on outside input, so it
// runs apart from the service, sandboxed, bounded in time and memory, one request at a time
// per worker. A worker that crashes, hangs or runs out of memory costs only the submission it
// held; it is replaced.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "server/verifier.h"

namespace mikiwame::server {

struct PoolOptions {
  int workers = 1;
  int seconds = 10;             // wall time for one replay, start to answer
  std::size_t memory_mb = 512;  // address space of a worker
  std::string program;          // run as `program verify-worker ...`; empty: this program
  int queue_seconds = 30;       // how long a submission waits for a free worker
};

class VerifyPool {
 public:
  explicit VerifyPool(PoolOptions options);
  ~VerifyPool();
  VerifyPool(const VerifyPool&) = delete;
  VerifyPool& operator=(const VerifyPool&) = delete;

  // Blocks until a worker is free (fault when none frees up in time) and its answer is in.
  Verification Verify(std::string_view replay);
  // How many workers were replaced after a fault.
  int Replaced() const;

 private:
  struct Worker {
    pid_t pid = -1;
    int fd = -1;
  };
  // A submission waiting for a worker: the one that frees a worker sends it this replay at
  // once, so the worker does not sit idle until this submission's thread has woken up.
  struct Waiting {
    std::string_view replay;
    std::condition_variable given_cv;
    bool given = false;
    bool sent = false;
    Worker worker;
  };
  Worker Spawn();
  void End(Worker& w);
  void ReplaceIfGone(Worker& w);
  static bool Send(Worker& w, std::string_view replay);
  Verification Receive(Worker& w, bool sent);
  void Release(Worker w);

  PoolOptions options_;
  mutable std::mutex mu_;
  std::vector<Worker> idle_;
  std::deque<Waiting*> waiting_;
  int replaced_ = 0;
};

// The worker's side: sets its limits and sandbox, then answers requests on its standard input
// until it closes. Returns the process's exit status.
int RunVerifyWorker(int argc, char** argv, const Verifier& verify);

}  // namespace mikiwame::server

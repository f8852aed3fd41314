// Replays checked in worker processes: the checker plays a whole game on outside input, so it
// runs apart from the service, sandboxed, bounded in time and memory, one request at a time
// per worker. A worker that crashes, hangs or runs out of memory costs only the submission it
// held; it is replaced.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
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
  Worker Spawn();
  void End(Worker& w);
  Verification Ask(Worker& w, std::string_view replay);

  PoolOptions options_;
  mutable std::mutex mu_;
  std::condition_variable freed_;
  std::vector<Worker> idle_;
  int replaced_ = 0;
};

// The worker's side: sets its limits and sandbox, then answers requests on its standard input
// until it closes. Returns the process's exit status.
int RunVerifyWorker(int argc, char** argv, const Verifier& verify);

}  // namespace mikiwame::server

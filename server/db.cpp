#include "server/db.h"

namespace mikiwame::server {

bool IsPostgresUrl(const std::string& target) {
  return target.rfind("postgres://", 0) == 0 || target.rfind("postgresql://", 0) == 0;
}

Pool::Pool(std::string target) : target_(std::move(target)) {}

std::unique_ptr<Connection> Pool::Acquire() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!idle_.empty()) {
      auto c = std::move(idle_.back());
      idle_.pop_back();
      return c;
    }
  }
  // Opened outside the lock, so a slow connect holds up no other caller.
  return IsPostgresUrl(target_) ? OpenPostgres(target_) : OpenSqlite(target_);
}

void Pool::Release(std::unique_ptr<Connection> c) {
  std::lock_guard<std::mutex> lock(mu_);
  // With 32 already idle, c is closed instead.
  if (idle_.size() < 32) idle_.push_back(std::move(c));
}

}  // namespace mikiwame::server

namespace mikiwame::server {

// The first writer to find no transaction running runs one for every writer queued by then,
// itself included; the others wait for its commit. While it runs, the next ones queue up.
void Pool::Grouped(const std::function<void(Connection&)>& run) {
  Job job{&run, nullptr, false};
  std::unique_lock<std::mutex> lock(group_mu_);
  queue_.push_back(&job);
  while (!job.done) {
    if (leading_) {
      group_done_.wait(lock);
      continue;
    }
    leading_ = true;
    std::vector<Job*> batch;
    batch.swap(queue_);
    lock.unlock();
    RunBatch(batch);
    lock.lock();
    for (Job* j : batch) j->done = true;
    leading_ = false;
    group_done_.notify_all();
  }
  if (job.error) std::rethrow_exception(job.error);
}

void Pool::RunBatch(const std::vector<Job*>& batch) {
  std::unique_ptr<Connection> c;
  try {
    c = Acquire();
    c->Begin();
  } catch (...) {
    // The connection (if any) is dropped: it failed as the database went away.
    for (Job* j : batch) j->error = std::current_exception();
    return;
  }
  try {
    for (Job* j : batch) {
      if (batch.size() == 1) {
        (*j->run)(*c);
        continue;
      }
      c->Exec("SAVEPOINT job", {});
      try {
        (*j->run)(*c);
      } catch (const DbUnavailable&) {
        throw;
      } catch (...) {
        j->error = std::current_exception();
        c->Exec("ROLLBACK TO SAVEPOINT job", {});
      }
      c->Exec("RELEASE SAVEPOINT job", {});
    }
    c->Commit();
  } catch (...) {
    // Nothing of the batch is kept: every writer hears of the failure (its own, if it had one).
    const std::exception_ptr e = std::current_exception();
    for (Job* j : batch)
      if (!j->error) j->error = e;
    bool gone = false;
    try {
      std::rethrow_exception(e);
    } catch (const DbUnavailable&) {
      gone = true;
    } catch (...) {
    }
    c->Rollback();
    if (!gone) Release(std::move(c));
    return;
  }
  Release(std::move(c));
}

}  // namespace mikiwame::server

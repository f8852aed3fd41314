/*
 * Picks the database backend from the target's prefix and hands out pooled connections, the most
 * recently returned first.
 */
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

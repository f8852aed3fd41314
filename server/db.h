// The database seam: one connection to SQLite or PostgreSQL that runs the same parameterised
// SQL text ($1, $2, ... placeholders) on both, and a small pool of them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace mikiwame::server {

using Param = std::variant<std::int64_t, std::string>;
// A result cell: NULL, an integer or a text.
using Cell = std::variant<std::monostate, std::int64_t, std::string>;
using Row = std::vector<Cell>;

// The database cannot be reached or is too busy to answer now (a 503, retried later).
struct DbUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A unique key was already taken.
struct DbConflict : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Connection {
 public:
  virtual ~Connection() = default;
  // A write transaction: taken at once, so writers queue instead of failing on upgrade.
  virtual void Begin() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() noexcept = 0;
  virtual std::vector<Row> Query(const std::string& sql, const std::vector<Param>& params) = 0;
  // Rows changed.
  virtual std::int64_t Exec(const std::string& sql, const std::vector<Param>& params) = 0;
  // Inside a transaction: keeps any other process out of the schema until it ends.
  virtual void LockSchema() = 0;
  virtual bool IsPostgres() const = 0;
};

// SQLite for a file path, PostgreSQL for a postgres:// or postgresql:// URL.
std::unique_ptr<Connection> OpenSqlite(const std::string& path);
std::unique_ptr<Connection> OpenPostgres(const std::string& url);
bool IsPostgresUrl(const std::string& target);

class Pool {
 public:
  explicit Pool(std::string target);
  const std::string& Target() const { return target_; }

  // Runs f on a connection of the pool; a connection that failed with DbUnavailable is
  // dropped, so the next call opens a fresh one (and so recovers once the database is back).
  template <typename F>
  auto With(F&& f) -> decltype(f(std::declval<Connection&>())) {
    std::unique_ptr<Connection> c = Acquire();
    try {
      if constexpr (std::is_void_v<decltype(f(*c))>) {
        f(*c);
        Release(std::move(c));
      } else {
        auto r = f(*c);
        Release(std::move(c));
        return r;
      }
    } catch (const DbUnavailable&) {
      throw;
    } catch (...) {
      c->Rollback();
      Release(std::move(c));
      throw;
    }
  }

  // Runs f on a connection inside a write transaction, committed before Write returns; what f
  // throws undoes f's work alone and is thrown here. SQLite takes one writer at a time and
  // syncs its log at every commit: writers that arrive together there share one transaction
  // (each in a savepoint of its own) and so one sync.
  template <typename F>
  auto Write(F&& f) -> decltype(f(std::declval<Connection&>())) {
    using R = decltype(f(std::declval<Connection&>()));
    if (IsPostgresUrl(target_))
      return With([&](Connection& c) { return InTransaction(c, [&] { return f(c); }); });
    if constexpr (std::is_void_v<R>) {
      Grouped([&](Connection& c) { f(c); });
    } else {
      std::optional<R> r;
      Grouped([&](Connection& c) { r.emplace(f(c)); });
      return std::move(*r);
    }
  }

 private:
  struct Job {
    const std::function<void(Connection&)>* run;
    std::exception_ptr error;
    bool done = false;
  };
  std::unique_ptr<Connection> Acquire();
  void Release(std::unique_ptr<Connection> c);
  void Grouped(const std::function<void(Connection&)>& run);
  void RunBatch(const std::vector<Job*>& batch);

  std::string target_;
  std::mutex mu_;
  std::vector<std::unique_ptr<Connection>> idle_;
  // Writers waiting for the next shared transaction, and whether one of them is running it.
  std::mutex group_mu_;
  std::condition_variable group_done_;
  std::vector<Job*> queue_;
  bool leading_ = false;
};

// Runs f inside a write transaction, committed before it returns.
template <typename F>
auto InTransaction(Connection& c, F&& f) -> decltype(f()) {
  c.Begin();
  try {
    if constexpr (std::is_void_v<decltype(f())>) {
      f();
      c.Commit();
    } else {
      auto r = f();
      c.Commit();
      return r;
    }
  } catch (...) {
    c.Rollback();
    throw;
  }
}

inline std::int64_t AsInt(const Cell& c) {
  return std::holds_alternative<std::int64_t>(c) ? std::get<std::int64_t>(c) : 0;
}
inline std::string AsText(const Cell& c) {
  return std::holds_alternative<std::string>(c) ? std::get<std::string>(c) : std::string();
}
inline bool IsNull(const Cell& c) {
  return std::holds_alternative<std::monostate>(c);
}

}  // namespace mikiwame::server

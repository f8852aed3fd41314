#include <sqlite3.h>

#include <map>
#include <mutex>
#include <string>

#include "server/db.h"

namespace mikiwame::server {

namespace {

// SQLite takes one writer at a time and makes the others poll with growing sleeps; writers of
// one process queue on a mutex instead, which keeps the slowest submission near the others.
// (Other processes on the same file still meet the busy timeout.)
std::mutex& WriterLock(const std::string& path) {
  static std::mutex guard;
  static std::map<std::string, std::mutex> locks;
  std::lock_guard<std::mutex> g(guard);
  return locks[path];
}

class SqliteConnection : public Connection {
 public:
  explicit SqliteConnection(const std::string& path) : writer_(WriterLock(path)) {
    // SQLite's count of memory in use takes one mutex for the whole process on every
    // allocation, which the service's threads then queue on; nothing here reads it.
    static const int kUnmetered = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)kUnmetered;
    int rc =
        sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      db_ = nullptr;
      throw DbUnavailable("cannot open the database file: " + why);
    }
    // Writers wait for each other rather than fail; readers never wait for writers (WAL); a
    // commit is on disk before the answer goes out.
    sqlite3_busy_timeout(db_, 5000);
    Run("PRAGMA journal_mode=WAL");
    Run("PRAGMA synchronous=FULL");
    Run("PRAGMA foreign_keys=ON");
  }
  ~SqliteConnection() override {
    for (auto& s : cache_) sqlite3_finalize(s.second);
    sqlite3_close(db_);
  }

  void Begin() override {
    std::unique_lock<std::mutex> lock(writer_);
    Run("BEGIN IMMEDIATE");
    held_ = std::move(lock);
    in_tx_ = true;
  }
  void Commit() override {
    Run("COMMIT");
    in_tx_ = false;
    held_ = {};
  }
  void Rollback() noexcept override {
    if (!in_tx_) return;
    in_tx_ = false;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    held_ = {};
  }
  void LockSchema() override {}  // BEGIN IMMEDIATE already holds the only write lock
  bool IsPostgres() const override { return false; }

  std::vector<Row> Query(const std::string& sql, const std::vector<Param>& params) override {
    sqlite3_stmt* st = Prepare(sql, params);
    std::vector<Row> rows;
    for (;;) {
      int rc = sqlite3_step(st);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) Fail(rc, st);
      int n = sqlite3_column_count(st);
      Row row(n);
      for (int i = 0; i < n; ++i) {
        switch (sqlite3_column_type(st, i)) {
          case SQLITE_NULL:
            break;
          case SQLITE_INTEGER:
            row[i] = static_cast<std::int64_t>(sqlite3_column_int64(st, i));
            break;
          default: {
            const unsigned char* t = sqlite3_column_text(st, i);
            row[i] = std::string(reinterpret_cast<const char*>(t),
                                 static_cast<std::size_t>(sqlite3_column_bytes(st, i)));
          }
        }
      }
      rows.push_back(std::move(row));
    }
    sqlite3_reset(st);
    return rows;
  }

  std::int64_t Exec(const std::string& sql, const std::vector<Param>& params) override {
    sqlite3_stmt* st = Prepare(sql, params);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) Fail(rc, st);
    sqlite3_reset(st);
    return sqlite3_changes(db_);
  }

 private:
  void Run(const char* sql) {
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) Fail(rc, nullptr);
  }

  [[noreturn]] void Fail(int rc, sqlite3_stmt* st) {
    std::string msg = sqlite3_errmsg(db_);
    if (st) sqlite3_reset(st);
    int primary = rc & 0xFF;
    if (primary == SQLITE_CONSTRAINT) throw DbConflict(msg);
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_IOERR ||
        primary == SQLITE_CANTOPEN || primary == SQLITE_FULL)
      throw DbUnavailable(msg);
    throw std::runtime_error("sqlite: " + msg);
  }

  // Statements are kept per connection: the service runs a handful of fixed texts.
  sqlite3_stmt* Prepare(const std::string& sql, const std::vector<Param>& params) {
    sqlite3_stmt* st = nullptr;
    for (auto& s : cache_)
      if (s.first == sql) st = s.second;
    if (!st) {
      int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()),
                                  SQLITE_PREPARE_PERSISTENT, &st, nullptr);
      if (rc != SQLITE_OK) Fail(rc, nullptr);
      cache_.emplace_back(sql, st);
    }
    sqlite3_clear_bindings(st);
    for (std::size_t i = 0; i < params.size(); ++i) {
      // "$1" is a named parameter to SQLite; look its slot up by name.
      std::string name = "$" + std::to_string(i + 1);
      int idx = sqlite3_bind_parameter_index(st, name.c_str());
      if (idx == 0) continue;
      int rc;
      if (auto* v = std::get_if<std::int64_t>(&params[i]))
        rc = sqlite3_bind_int64(st, idx, *v);
      else {
        const std::string& s = std::get<std::string>(params[i]);
        rc = sqlite3_bind_text(st, idx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      }
      if (rc != SQLITE_OK) Fail(rc, st);
    }
    return st;
  }

  sqlite3* db_ = nullptr;
  std::mutex& writer_;
  std::unique_lock<std::mutex> held_;
  bool in_tx_ = false;
  std::vector<std::pair<std::string, sqlite3_stmt*>> cache_;
};

}  // namespace

std::unique_ptr<Connection> OpenSqlite(const std::string& path) {
  return std::make_unique<SqliteConnection>(path);
}

}  // namespace mikiwame::server

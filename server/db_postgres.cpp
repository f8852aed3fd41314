/*
 * Implements Connection over libpqxx. Query and Exec both go through Run, which uses the open
 * transaction tx_ if Begin has set one and otherwise lets the statement commit by itself. Failures
 * pass through Rethrow, which turns library exceptions into the DbUnavailable and DbConflict that
 * Pool and its callers act on.
 */
#include <map>
#include <optional>
#include <pqxx/pqxx>
#include <string>

#include "server/db.h"

namespace mikiwame::server {

namespace {

// Connection failures, and the server going down or refusing new work, are waited out.
[[noreturn]] void Rethrow() {
  // Call only from a catch block: the bare throw needs an exception in flight. unique_violation is
  // caught before sql_error, its base class, or conflicts would become plain runtime errors.
  try {
    throw;
  } catch (const pqxx::broken_connection& e) {
    throw DbUnavailable(e.what());
  } catch (const pqxx::in_doubt_error& e) {
    throw DbUnavailable(e.what());
  } catch (const pqxx::unique_violation& e) {
    throw DbConflict(e.what());
  } catch (const pqxx::sql_error& e) {
    // For example, 57P01 (server shutting down) matches the 57P prefix and becomes DbUnavailable.
    std::string state = e.sqlstate();
    if (state.rfind("08", 0) == 0 || state.rfind("57P", 0) == 0 || state == "53300")
      throw DbUnavailable(e.what());
    throw std::runtime_error(std::string("postgres: ") + e.what());
  }
}

class PostgresConnection : public Connection {
 public:
  explicit PostgresConnection(const std::string& url) {
    try {
      conn_.emplace(url);
    } catch (...) {
      Rethrow();
    }
  }

  void Begin() override {
    try {
      tx_.emplace(*conn_);
    } catch (...) {
      Rethrow();
    }
  }
  void Commit() override {
    try {
      tx_->commit();
      tx_.reset();
    } catch (...) {
      // Cleared on failure too, so later statements don't run in a finished transaction.
      tx_.reset();
      Rethrow();
    }
  }
  void Rollback() noexcept override {
    try {
      // Pool::With also calls this when no transaction is open, hence the test.
      if (tx_) tx_->abort();
    } catch (...) {
    }
    tx_.reset();
  }
  // The lock lasts until the transaction ends, so Begin must come first; outside one it would be
  // released at once.
  void LockSchema() override { Exec("SELECT pg_advisory_xact_lock(7319001)", {}); }
  bool IsPostgres() const override { return true; }

  std::vector<Row> Query(const std::string& sql, const std::vector<Param>& params) override {
    pqxx::result r = Run(sql, params);
    std::vector<Row> rows;
    rows.reserve(r.size());
    const auto cols = r.columns();
    for (const auto& rr : r) {
      // Cells start out as NULL, so null columns are just skipped. Types other than the three
      // integers, numeric for one, arrive as text, which AsInt reads as 0.
      Row row(cols);
      for (pqxx::row::size_type i = 0; i < cols; ++i) {
        if (rr[i].is_null()) continue;
        pqxx::oid t = r.column_type(i);
        if (t == 20 || t == 21 || t == 23)  // int8, int2, int4
          row[i] = rr[i].as<std::int64_t>();
        else
          row[i] = std::string(rr[i].c_str(), rr[i].size());
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

  std::int64_t Exec(const std::string& sql, const std::vector<Param>& params) override {
    return static_cast<std::int64_t>(Run(sql, params).affected_rows());
  }

 private:
  pqxx::result Run(const std::string& sql, const std::vector<Param>& params) {
    std::vector<std::string> text;
    text.reserve(params.size());
    for (const auto& p : params) {
      if (auto* v = std::get_if<std::int64_t>(&p))
        text.push_back(std::to_string(*v));
      else
        text.push_back(std::get<std::string>(p));
    }
    try {
      // Each text is prepared once per connection: the service runs a handful of fixed
      // texts, and planning them for every request halved the rate of ranking reads.
      auto it = prepared_.find(sql);
      if (it == prepared_.end()) {
        // Entries are never removed, so the names q0, q1 and so on stay unique. The map is filled
        // only after prepare succeeds.
        std::string name = "q" + std::to_string(prepared_.size());
        conn_->prepare(name, sql);
        it = prepared_.emplace(sql, name).first;
      }
      if (tx_) return tx_->exec_prepared(it->second, pqxx::prepare::make_dynamic_params(text));
      pqxx::nontransaction n(*conn_);
      return n.exec_prepared(it->second, pqxx::prepare::make_dynamic_params(text));
    } catch (...) {
      Rethrow();
    }
  }

  // Declared before tx_ so that the transaction is destroyed while its connection still exists.
  std::optional<pqxx::connection> conn_;
  std::map<std::string, std::string> prepared_;  // text, name
  std::optional<pqxx::work> tx_;
};

}  // namespace

std::unique_ptr<Connection> OpenPostgres(const std::string& url) {
  return std::make_unique<PostgresConnection>(url);
}

}  // namespace mikiwame::server

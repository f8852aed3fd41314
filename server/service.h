// The ranking service's rules, apart from HTTP: each call takes the request's parts and gives
// the status and JSON (or bytes) to answer with.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "server/db.h"
#include "server/verifier.h"

namespace mikiwame::server {

struct Rules {
  std::int64_t deadline_ms = 24LL * 3600 * 1000;  // a result is taken up to a day after issue
  std::uint32_t min_answer_ms = 250;              // no person answers a stage faster
  std::size_t max_replay_bytes = 64 * 1024;
};

struct Answer {
  int status = 200;
  nlohmann::json json;  // the body, unless bytes is set
  std::string bytes;
  bool is_bytes = false;
};

// Creates or upgrades the schema; refuses a database written by a newer program.
void Migrate(Connection& c);

class Service {
 public:
  using Clock = std::function<std::int64_t()>;  // milliseconds since 1970
  Service(Pool& pool, Verifier verifier, Clock now, Rules rules = {});

  Answer NewGame(const std::string& body);
  Answer Submit(const std::string& id, const std::string& body);
  Answer Ranking(const std::string& difficulty, const std::string& offset,
                 const std::string& limit);
  Answer Replay(const std::string& id);
  Answer Health();

  // For the administrator: false when no ranked game has that id.
  bool SetHidden(const std::string& id, bool hidden);

  static std::int64_t SystemNow();

 private:
  template <typename F>
  Answer Guard(F&& f);
  Answer Outcome(Connection& c, const std::string& id, int difficulty);

  Pool& pool_;
  Verifier verifier_;
  Clock now_;
  Rules rules_;
};

Answer Error(int status, const std::string& reason);

}  // namespace mikiwame::server

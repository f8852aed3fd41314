// The ranking service's rules, apart from HTTP: each call takes the request's parts and gives
// the status and JSON (or bytes) to answer with.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <shared_mutex>
#include <string>
#include <tuple>

#include "server/db.h"
#include "server/verifier.h"

namespace mikiwame::server {

struct Rules {
  std::int64_t deadline_ms = 24LL * 3600 * 1000;  // a result is taken up to a day after issue
  std::uint32_t min_answer_ms = 250;              // no person answers a stage faster
  std::size_t max_replay_bytes = 64 * 1024;
  // A ranking page is answered from memory for this long (0: never). Every other process
  // sees a submission within this bound; the process that ranked it sees it at once.
  std::int64_t ranking_cache_ms = 250;
  static constexpr std::int64_t kMaxRankingCacheMs = 1000;
};

struct Answer {
  int status = 200;
  nlohmann::json json;  // the body, unless bytes or text is set
  std::string text;     // the body as JSON text already written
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
  // `difficulty` 1 to 3 or "daily"; `period` day, week or all (the default).
  Answer Ranking(const std::string& difficulty, const std::string& offset, const std::string& limit,
                 const std::string& period = "");
  // Today's number and date on Japan's clock.
  Answer Daily();
  Answer Replay(const std::string& id);
  Answer Health();

  // Rankings and replays read from `reads` (a PostgreSQL replica, say) when set; everything that
  // writes, and the rank told to a sender, stays on the main pool. Null for the main pool.
  void SetReadPool(Pool* reads) {
    reads_ = reads;
    ForgetRankings();
  }

  // For the administrator: false when no ranked game has that id.
  bool SetHidden(const std::string& id, bool hidden);

  static std::int64_t SystemNow();

 private:
  template <typename F>
  Answer Guard(F&& f);
  Answer Outcome(Connection& c, const std::string& id, int difficulty);
  Answer NewDailyGame();
  // Deletes the games issued more than a day ago and never finished; at most once a minute.
  void PurgeOpenGames(std::int64_t now);
  static constexpr std::int64_t kPurgeEveryMs = 60 * 1000;

  Pool& Reads() { return reads_ ? *reads_ : pool_; }
  void ForgetRankings();
  Answer ReadRanking(long d, long off, long lim, std::int64_t from);

  Pool& pool_;
  Pool* reads_ = nullptr;
  Verifier verifier_;
  Clock now_;
  Rules rules_;
  struct CachedPage {
    std::int64_t filled;  // when its query began
    std::shared_ptr<const std::string> text;
  };
  // Readers share it, so a reader descheduled while holding it holds up no other reader.
  std::shared_mutex cache_mu_;
  // difficulty, offset, limit, the period's start
  std::map<std::tuple<long, long, long, std::int64_t>, CachedPage> cache_;
  std::uint64_t cache_generation_ = 0;  // bumped whenever this process changes a ranking
  // The one read under way for an expired page: others asking for it wait for its answer
  // instead of all going to the database at once.
  struct Refresh {
    std::uint64_t generation;
    std::shared_future<Answer> answer;
  };
  std::map<std::tuple<long, long, long, std::int64_t>, Refresh> refreshing_;
  static constexpr std::size_t kMaxCachedPages = 256;
  std::atomic<std::int64_t> last_purge_{std::numeric_limits<std::int64_t>::min() / 2};
};

Answer Error(int status, const std::string& reason);

}  // namespace mikiwame::server

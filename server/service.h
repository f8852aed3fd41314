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
#include <vector>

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
  // Replays checked per game, refusals included: past it the game is closed, so one issued
  // seed cannot be flooded with replays to play.
  int tries_per_game = 5;
  // Per client address (an IPv6 /64), shared by every process through the database; 0: none.
  int open_per_address = 4;      // games issued and not yet sent, at once
  int issued_per_address = 200;  // games issued per UTC day
  int ranked_per_address = 50;   // results ranked per UTC day
  // A result whose review score reaches this waits for an administrator, off the board.
  int review_threshold = 60;
  bool show_flagged = false;  // show waiting results on the board, marked, instead
};

// Which ranked games an administrator's command acts on; every part given must match.
struct Selection {
  std::vector<std::string> ids;
  std::string name;
  std::int64_t from_ms = -1, to_ms = -1;  // finished within [from, to)
  bool flagged = false;                   // waiting for review only
  bool hidden = false;                    // hidden only
  bool Empty() const {
    return ids.empty() && name.empty() && from_ms < 0 && to_ms < 0 && !flagged && !hidden;
  }
};

struct ListedGame {
  std::string id, name, stage;
  int difficulty = 0, score = 0, review = 0;
  std::int64_t finished = 0;
  bool flagged = false, hidden = false;
  std::string review_notes, admin_note;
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
  Service(Pool& pool, Checker checker, Clock now, Rules rules = {});

  // `client` is the address the request came from (after trusted proxies): the per-address
  // caps count by it; empty counts nothing.
  Answer NewGame(const std::string& body, const std::string& client = "");
  Answer Submit(const std::string& id, const std::string& body, const std::string& client = "");
  Answer Ranking(const std::string& difficulty, const std::string& offset,
                 const std::string& limit);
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
  // The ranked games selected, newest first; with nothing selected, those waiting for review.
  std::vector<ListedGame> List(const Selection& s);
  enum class Action { kHide, kUnhide, kClear };
  // Acts on every selected game, keeping the reason; answers how many changed.
  std::int64_t Apply(Action a, const Selection& s, const std::string& reason);
  // A consistent copy of a SQLite database while it is in use, written whole or not at all.
  void Backup(const std::string& file);

  static std::int64_t SystemNow();

 private:
  template <typename F>
  Answer Guard(F&& f);
  Answer Outcome(Connection& c, const std::string& id, int difficulty);
  // The client's address as the database keeps it: keyed, never in clear.
  std::string AddressKey(const std::string& client);
  std::string AddressSecret();
  std::string SelectionWhere(const Selection& s, std::vector<Param>& params) const;
  // Deletes the games issued more than a day ago and never finished; at most once a minute.
  void PurgeOpenGames(std::int64_t now);
  static constexpr std::int64_t kPurgeEveryMs = 60 * 1000;

  Pool& Reads() { return reads_ ? *reads_ : pool_; }
  void ForgetRankings();
  Answer ReadRanking(long d, long off, long lim);

  Pool& pool_;
  Pool* reads_ = nullptr;
  Checker checker_;
  Clock now_;
  Rules rules_;
  std::string visible_;  // the SQL condition for a game on the public board
  std::mutex secret_mu_;
  std::string secret_;
  struct CachedPage {
    std::int64_t filled;  // when its query began
    std::shared_ptr<const std::string> text;
  };
  // Readers share it, so a reader descheduled while holding it holds up no other reader.
  std::shared_mutex cache_mu_;
  std::map<std::tuple<long, long, long>, CachedPage> cache_;  // difficulty, offset, limit
  std::uint64_t cache_generation_ = 0;  // bumped whenever this process changes a ranking
  // The one read under way for an expired page: others asking for it wait for its answer
  // instead of all going to the database at once.
  struct Refresh {
    std::uint64_t generation;
    std::shared_future<Answer> answer;
  };
  std::map<std::tuple<long, long, long>, Refresh> refreshing_;
  static constexpr std::size_t kMaxCachedPages = 256;
  std::atomic<std::int64_t> last_purge_{std::numeric_limits<std::int64_t>::min() / 2};
};

Answer Error(int status, const std::string& reason);

}  // namespace mikiwame::server

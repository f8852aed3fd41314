#include "server/service.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "server/text.h"

namespace mikiwame::server {

namespace {

// One schema for both databases: types both read alike (BIGINT, INTEGER, TEXT); the replay
// is kept as base64 text, as it arrives.
struct Migration {
  int version;
  std::vector<const char*> statements;
};
const std::vector<Migration>& Migrations() {
  static const std::vector<Migration> kList = {
      {1,
       {"CREATE TABLE games ("
        " id TEXT PRIMARY KEY,"
        " difficulty INTEGER NOT NULL,"
        " seed BIGINT NOT NULL UNIQUE,"
        " issued BIGINT NOT NULL,"
        " finished BIGINT,"
        " name TEXT,"
        " score INTEGER,"
        " stage TEXT,"
        " time_left INTEGER,"
        " replay TEXT,"
        " hidden INTEGER NOT NULL DEFAULT 0)",
        "CREATE INDEX games_ranking ON games (difficulty, score DESC, finished, id)"
        " WHERE finished IS NOT NULL AND hidden = 0"}},
      // Finds the games left unfinished, for the purge.
      {2, {"CREATE INDEX games_open ON games (issued) WHERE finished IS NULL"}},
  };
  return kList;
}

const char* kInsertGame =
    "INSERT INTO games (id, difficulty, seed, issued) VALUES ($1, $2, $3, $4)";
const char* kSelectGame =
    "SELECT difficulty, seed, issued, finished, score, stage FROM games WHERE id = $1";
const char* kFinishGame =
    "UPDATE games SET finished = $2, name = $3, score = $4, stage = $5, time_left = $6,"
    " replay = $7 WHERE id = $1 AND finished IS NULL";
// Equal scores keep the order they were reached in, as in the game's own table.
const char* kRankOf =
    "SELECT COUNT(*) FROM games WHERE difficulty = $1 AND finished IS NOT NULL AND hidden = 0"
    " AND (score > $2 OR (score = $2 AND (finished < $3 OR (finished = $3 AND id < $4))))";
const char* kRanking =
    "SELECT id, name, score, stage, finished FROM games"
    " WHERE difficulty = $1 AND finished IS NOT NULL AND hidden = 0"
    " ORDER BY score DESC, finished, id LIMIT $2 OFFSET $3";
const char* kSelectReplay =
    "SELECT replay FROM games WHERE id = $1 AND finished IS NOT NULL AND hidden = 0";
const char* kPurgeOpen = "DELETE FROM games WHERE finished IS NULL AND issued < $1";
const char* kSetHidden = "UPDATE games SET hidden = $2 WHERE id = $1 AND finished IS NOT NULL";

bool IsGameId(const std::string& id) {
  return id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// A small decimal, or -1.
long SmallNumber(const std::string& s, long max) {
  if (s.empty() || s.size() > 9) return -1;
  long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v <= max ? v : -1;
}

std::string RandomId(std::random_device& rd) {
  static const char kHex[] = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 4; ++i) {
    std::uint32_t v = rd();
    for (int k = 0; k < 8; ++k) id.push_back(kHex[(v >> (4 * k)) & 15]);
  }
  return id;
}

}  // namespace

Answer Error(int status, const std::string& reason) {
  Answer a;
  a.status = status;
  a.json = {{"error", reason}};
  return a;
}

void Migrate(Connection& c) {
  InTransaction(c, [&] {
    c.LockSchema();
    c.Exec(
        "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER PRIMARY KEY,"
        " applied BIGINT NOT NULL)",
        {});
    auto rows = c.Query("SELECT MAX(version) FROM schema_version", {});
    std::int64_t have = rows.empty() ? 0 : AsInt(rows[0][0]);
    std::int64_t known = Migrations().back().version;
    if (have > known)
      throw std::runtime_error("the database has schema version " + std::to_string(have) +
                               ", newer than this program's " + std::to_string(known));
    for (const auto& m : Migrations()) {
      if (m.version <= have) continue;
      for (const char* sql : m.statements) c.Exec(sql, {});
      c.Exec("INSERT INTO schema_version (version, applied) VALUES ($1, $2)",
             {std::int64_t{m.version}, Service::SystemNow()});
    }
  });
}

Service::Service(Pool& pool, Verifier verifier, Clock now, Rules rules)
    : pool_(pool), verifier_(std::move(verifier)), now_(std::move(now)), rules_(rules) {}

std::int64_t Service::SystemNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

template <typename F>
Answer Service::Guard(F&& f) {
  try {
    return f();
  } catch (const DbUnavailable& e) {
    std::fprintf(stderr, "database unavailable: %s\n", e.what());
    return Error(503, "the database is unavailable; try again later");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "internal error: %s\n", e.what());
    return Error(500, "internal error");
  }
}

Answer Service::NewGame(const std::string& body) {
  auto req = nlohmann::json::parse(body, nullptr, false);
  if (req.is_discarded() || !req.is_object()) return Error(400, "the body is not a JSON object");
  auto it = req.find("difficulty");
  if (it == req.end() || !it->is_number_integer() || it->get<std::int64_t>() < 1 ||
      it->get<std::int64_t>() > 3)
    return Error(400, "difficulty must be 1, 2 or 3");
  const std::int64_t difficulty = it->get<std::int64_t>();
  return Guard([&] {
    static thread_local std::random_device rd;
    for (int attempt = 0; attempt < 8; ++attempt) {
      std::string id = RandomId(rd);
      std::uint32_t seed = rd();
      std::int64_t now = now_();
      try {
        pool_.With([&](Connection& c) {
          c.Exec(kInsertGame, {id, difficulty, std::int64_t{seed}, now});
        });
        PurgeOpenGames(now);
      } catch (const DbConflict&) {
        continue;  // that seed (or id) was issued before: each is issued once
      }
      Answer a;
      a.status = 201;
      a.json = {{"id", id},
                {"seed", seed},
                {"difficulty", difficulty},
                {"issued", IsoTime(now)},
                {"deadline", IsoTime(now + rules_.deadline_ms)}};
      return a;
    }
    return Error(503, "no fresh seed found; try again");
  });
}

void Service::PurgeOpenGames(std::int64_t now) {
  std::int64_t last = last_purge_.load();
  if (now - last < kPurgeEveryMs || !last_purge_.compare_exchange_strong(last, now)) return;
  // Past their day they can never be sent; a failure here only delays the purge.
  try {
    pool_.With([&](Connection& c) { c.Exec(kPurgeOpen, {now - rules_.deadline_ms}); });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "purge of unfinished games failed: %s\n", e.what());
  }
}

Answer Service::Outcome(Connection& c, const std::string& id, int difficulty) {
  auto rows = c.Query(kSelectGame, {id});
  if (rows.empty() || IsNull(rows[0][3])) return Error(500, "internal error");
  const Row& g = rows[0];
  auto rank = c.Query(kRankOf, {std::int64_t{difficulty}, AsInt(g[4]), AsInt(g[3]), id});
  Answer a;
  a.json = {{"score", AsInt(g[4])}, {"stage", AsText(g[5])}, {"rank", AsInt(rank[0][0]) + 1}};
  return a;
}

Answer Service::Submit(const std::string& id, const std::string& body) {
  if (!IsGameId(id)) return Error(404, "no such game");
  auto req = nlohmann::json::parse(body, nullptr, false);
  if (req.is_discarded() || !req.is_object()) return Error(400, "the body is not a JSON object");
  auto name_it = req.find("name");
  auto replay_it = req.find("replay");
  if (name_it == req.end() || !name_it->is_string()) return Error(400, "name must be a string");
  if (replay_it == req.end() || !replay_it->is_string())
    return Error(400, "replay must be a base64 string");
  NameCheck name = CheckName(name_it->get_ref<const std::string&>());
  if (!name.name) return Error(400, name.reason);
  const std::string& replay64 = replay_it->get_ref<const std::string&>();
  auto replay = DecodeBase64(replay64, rules_.max_replay_bytes);
  if (!replay) return Error(400, "replay is not base64 of at most 64 KiB");

  return Guard([&]() -> Answer {
    return pool_.With([&](Connection& c) -> Answer {
      auto rows = c.Query(kSelectGame, {id});
      if (rows.empty()) return Error(404, "no such game");
      const Row& g = rows[0];
      const int difficulty = static_cast<int>(AsInt(g[0]));
      const std::int64_t seed = AsInt(g[1]);
      const std::int64_t issued = AsInt(g[2]);
      // Sent twice (a lost answer, a retry): the first outcome stands.
      if (!IsNull(g[3])) return Outcome(c, id, difficulty);

      const std::int64_t now = now_();
      const std::int64_t elapsed = now - issued;
      if (elapsed > rules_.deadline_ms) return Error(410, "the day to send this game has passed");

      Verification v = verifier_(*replay);
      if (!v.ok) return Error(422, "replay refused: " + v.reason);
      const VerifiedGame& game = v.game;
      if (game.difficulty != difficulty || std::int64_t{game.seed} != seed)
        return Error(422, "the replay is not of this game");
      if (std::int64_t{game.play_ms} > elapsed)
        return Error(422, "the replay claims more play than time has passed since its issue");
      for (std::uint32_t ms : game.answer_ms)
        if (ms < rules_.min_answer_ms)
          return Error(422, "an answer came faster than a person can see and click");

      const std::string stage = game.cleared ? "ALL" : std::to_string(game.stage);
      // What is kept is what the replay endpoint serves to anyone.
      const std::string kept = v.shown.empty() ? replay64 : EncodeBase64(v.shown);
      const bool finished_here = InTransaction(c, [&] {
        return c.Exec(kFinishGame, {id, now, *name.name, std::int64_t{game.score}, stage,
                                    std::int64_t{game.time_left}, kept}) == 1;
      });
      ForgetRankings();  // the sender's next read shows the game
      if (finished_here) {
        std::printf("ranked game %s: difficulty %d, score %d\n", id.c_str(), difficulty,
                    game.score);
        std::fflush(stdout);
      }
      // Whether this call or a concurrent one finished the game, the stored outcome answers.
      return Outcome(c, id, difficulty);
    });
  });
}

Answer Service::Ranking(const std::string& difficulty, const std::string& offset,
                        const std::string& limit) {
  long d = SmallNumber(difficulty, 3);
  if (d < 1) return Error(404, "no such difficulty");
  long off = offset.empty() ? 0 : SmallNumber(offset, 1000000);
  long lim = limit.empty() ? 10 : SmallNumber(limit, 100);
  if (off < 0) return Error(400, "offset must be a number from 0 to 1000000");
  if (lim < 1) return Error(400, "limit must be a number from 1 to 100");
  // Readers ask for the same few pages over and over: a page read a moment ago is answered
  // again without the database. Its age is checked both ways, so a clock set back cannot keep
  // a page for good.
  const auto key = std::make_tuple(d, off, lim);
  const std::int64_t now = now_();
  const std::int64_t ttl = std::min(rules_.ranking_cache_ms, Rules::kMaxRankingCacheMs);
  if (ttl <= 0) return ReadRanking(d, off, lim);
  // The page kept, when it is fresh; asked under cache_mu_, shared or not.
  auto kept = [&](Answer& a) {
    auto it = cache_.find(key);
    if (it == cache_.end() || now < it->second.filled || now - it->second.filled >= ttl)
      return false;
    a.text = *it->second.text;
    return true;
  };
  {
    std::shared_lock<std::shared_mutex> lock(cache_mu_);
    Answer a;
    if (kept(a)) return a;
  }
  // Expired or never read: one caller reads it, the others asking meanwhile take its answer.
  // A read begun before a change this process made is not joined, so a sender still sees its
  // own game at once.
  std::promise<Answer> promise;
  std::uint64_t generation = 0;
  {
    std::unique_lock<std::shared_mutex> lock(cache_mu_);
    Answer a;
    if (kept(a)) return a;
    generation = cache_generation_;
    auto r = refreshing_.find(key);
    if (r != refreshing_.end() && r->second.generation == generation) {
      std::shared_future<Answer> answer = r->second.answer;
      lock.unlock();
      return answer.get();
    }
    refreshing_[key] = Refresh{generation, promise.get_future().share()};
  }
  Answer a;
  try {
    a = ReadRanking(d, off, lim);
  } catch (...) {
    // Not left behind: the next caller reads again (those waiting get the failure).
    std::unique_lock<std::shared_mutex> lock(cache_mu_);
    if (generation == cache_generation_) refreshing_.erase(key);
    throw;
  }
  {
    std::unique_lock<std::shared_mutex> lock(cache_mu_);
    // Read before a change this process made: not kept, or its sender might not see it.
    if (generation == cache_generation_) {
      if (a.status == 200) {
        if (cache_.size() >= kMaxCachedPages) cache_.clear();
        cache_[key] = CachedPage{now, std::make_shared<const std::string>(a.text)};
      }
      refreshing_.erase(key);
    }
  }
  promise.set_value(a);
  return a;
}

Answer Service::ReadRanking(long d, long off, long lim) {
  return Guard([&] {
    auto rows = Reads().With([&](Connection& c) {
      return c.Query(kRanking, {std::int64_t{d}, std::int64_t{lim}, std::int64_t{off}});
    });
    nlohmann::json entries = nlohmann::json::array();
    std::int64_t rank = off;
    for (const Row& r : rows) {
      entries.push_back({{"rank", ++rank},
                         {"name", AsText(r[1])},
                         {"score", AsInt(r[2])},
                         {"stage", AsText(r[3])},
                         {"date", IsoTime(AsInt(r[4]))},
                         {"game", AsText(r[0])}});
    }
    Answer a;
    a.text = nlohmann::json{{"entries", std::move(entries)}}.dump();
    return a;
  });
}

void Service::ForgetRankings() {
  std::unique_lock<std::shared_mutex> lock(cache_mu_);
  cache_.clear();
  refreshing_.clear();  // their readers still get their answers; no one new joins them
  ++cache_generation_;
}

Answer Service::Replay(const std::string& id) {
  if (!IsGameId(id)) return Error(404, "no such ranked game");
  return Guard([&] {
    auto rows = Reads().With([&](Connection& c) { return c.Query(kSelectReplay, {id}); });
    if (rows.empty()) return Error(404, "no such ranked game");
    auto bytes = DecodeBase64(AsText(rows[0][0]), rules_.max_replay_bytes);
    if (!bytes) return Error(500, "internal error");
    Answer a;
    a.bytes = std::move(*bytes);
    a.is_bytes = true;
    return a;
  });
}

Answer Service::Health() {
  return Guard([&] {
    pool_.With([&](Connection& c) { c.Query("SELECT 1", {}); });
    if (reads_) reads_->With([&](Connection& c) { c.Query("SELECT 1", {}); });
    Answer a;
    a.json = {{"status", "ok"}};
    return a;
  });
}

bool Service::SetHidden(const std::string& id, bool hidden) {
  if (!IsGameId(id)) return false;
  const bool changed = pool_.With([&](Connection& c) {
    return InTransaction(c, [&] {
      return c.Exec(kSetHidden, {id, std::int64_t{hidden ? 1 : 0}}) == 1;
    });
  });
  ForgetRankings();
  return changed;
}

}  // namespace mikiwame::server

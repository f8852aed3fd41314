#include "server/service.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>

#include "game/daily_clock.h"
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
      // Tries per game, per-address caps, review of ranked results and the administrator's
      // reasons. `owner` (the issuing address, keyed) is kept only while a game is open.
      {3,
       {"ALTER TABLE games ADD COLUMN tries INTEGER NOT NULL DEFAULT 0",
        "ALTER TABLE games ADD COLUMN owner TEXT",
        "ALTER TABLE games ADD COLUMN review INTEGER NOT NULL DEFAULT 0",
        "ALTER TABLE games ADD COLUMN review_notes TEXT",
        "ALTER TABLE games ADD COLUMN flagged INTEGER NOT NULL DEFAULT 0",
        "ALTER TABLE games ADD COLUMN admin_note TEXT",
        "CREATE INDEX games_owner ON games (owner) WHERE finished IS NULL",
        "CREATE INDEX games_finished ON games (finished) WHERE finished IS NOT NULL",
        "CREATE TABLE address_days (address TEXT NOT NULL, day BIGINT NOT NULL,"
        " issued INTEGER NOT NULL DEFAULT 0, ranked INTEGER NOT NULL DEFAULT 0,"
        " PRIMARY KEY (address, day))",
        "CREATE TABLE admin_log (at BIGINT NOT NULL, game TEXT NOT NULL, action TEXT NOT NULL,"
        " reason TEXT NOT NULL)",
        "CREATE TABLE settings (name TEXT PRIMARY KEY, value TEXT NOT NULL)"}},
      // The day of a daily game (difficulty 10); its seed column holds a negative token
      // instead, unique as every seed, since all of a day's games play one generator state.
      {4, {"ALTER TABLE games ADD COLUMN day INTEGER"}},
      // The public board (flagged results left off) in its own order: a rank counted or a page
      // read from the index alone, without looking each game up for its flag.
      {5,
       {"CREATE INDEX games_board ON games (difficulty, score DESC, finished, id)"
        " WHERE finished IS NOT NULL AND hidden = 0 AND flagged = 0"}},
  };
  return kList;
}

const char* kInsertGame =
    "INSERT INTO games (id, difficulty, seed, issued) VALUES ($1, $2, $3, $4)";
const char* kInsertOwnedGame =
    "INSERT INTO games (id, difficulty, seed, issued, owner) VALUES ($1, $2, $3, $4, $5)";
const char* kInsertDaily =
    "INSERT INTO games (id, difficulty, seed, issued, day) VALUES ($1, $2, $3, $4, $5)";
const char* kInsertOwnedDaily =
    "INSERT INTO games (id, difficulty, seed, issued, owner, day) VALUES ($1, $2, $3, $4, $5, $6)";
const char* kSelectGame =
    "SELECT difficulty, seed, issued, finished, score, stage, tries, hidden, flagged, day"
    " FROM games WHERE id = $1";
const char* kTakeTry =
    "UPDATE games SET tries = tries + 1 WHERE id = $1 AND finished IS NULL AND tries < $2";
const char* kFinishGame =
    "UPDATE games SET finished = $2, name = $3, score = $4, stage = $5, time_left = $6,"
    " replay = $7, review = $8, review_notes = $9, flagged = $10, owner = NULL"
    " WHERE id = $1 AND finished IS NULL";
const char* kCountIssued =
    "INSERT INTO address_days (address, day, issued, ranked) VALUES ($1, $2, 1, 0)"
    " ON CONFLICT (address, day) DO UPDATE SET issued = address_days.issued + 1"
    " RETURNING issued";
const char* kCountRanked =
    "INSERT INTO address_days (address, day, issued, ranked) VALUES ($1, $2, 0, 1)"
    " ON CONFLICT (address, day) DO UPDATE SET ranked = address_days.ranked + 1"
    " RETURNING ranked";
const char* kRankedToday = "SELECT ranked FROM address_days WHERE address = $1 AND day = $2";
const char* kOpenOf =
    "SELECT COUNT(*) FROM games WHERE owner = $1 AND finished IS NULL AND issued >= $2"
    " AND tries < $3";
const char* kPurgeOpen = "DELETE FROM games WHERE finished IS NULL AND issued < $1";
const char* kPurgeDays = "DELETE FROM address_days WHERE day < $1";
const char* kLog = "INSERT INTO admin_log (at, game, action, reason) VALUES ($1, $2, $3, $4)";
constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;

// The part of an address that names one subscriber: all of IPv4, the /64 of IPv6 (the size
// handed to one line), so one line cannot spread over its 2^64 addresses.
std::string Subscriber(const std::string& client) {
  in6_addr a6{};
  if (inet_pton(AF_INET6, client.c_str(), &a6) == 1) {
    std::memset(a6.s6_addr + 8, 0, 8);
    char buf[INET6_ADDRSTRLEN];
    if (inet_ntop(AF_INET6, &a6, buf, sizeof buf)) return buf;
  }
  return client;
}

std::uint64_t Fnv(const std::string& text, std::uint64_t h) {
  for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

// Ends a transaction without writing, for a request refused inside it.
struct Refused {};

bool IsGameId(const std::string& id) {
  return id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// A small decimal, or -1.
long SmallNumber(const std::string& s, long max) {
  // Nine digits at most, so v cannot overflow even a 32-bit long. Leading zeros are allowed: "007"
  // is 7.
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
    // Takes the lowest four bits first, so 0x12345678 becomes "87654321". Four values of eight
    // digits make the 32 characters IsGameId asks for.
    for (int k = 0; k < 8; ++k) id.push_back(kHex[(v >> (4 * k)) & 15]);
  }
  return id;
}

constexpr int kDaily = learn::kDailyLevel;  // the daily board's difficulty

std::int64_t DayStartMs(std::int32_t day) {
  return learn::DayStart(day) * 1000;
}

}  // namespace

Answer Error(int status, const std::string& reason) {
  Answer a;
  a.status = status;
  a.json = {{"error", reason}};
  return a;
}

void Migrate(Connection& c) {
  // Deleted games give their pages back to the file (the purge frees them); an older file is
  // rewritten once to allow it.
  if (!c.IsPostgres() && AsInt(c.Query("PRAGMA auto_vacuum", {})[0][0]) != 2) {
    c.Exec("PRAGMA auto_vacuum = INCREMENTAL", {});
    c.Exec("VACUUM", {});
  }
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

Service::Service(Pool& pool, Checker checker, Clock now, Rules rules)
    : pool_(pool),
      checker_(std::move(checker)),
      now_(std::move(now)),
      rules_(rules),
      visible_(rules.show_flagged ? "hidden = 0" : "hidden = 0 AND flagged = 0") {}

std::string Service::AddressSecret() {
  std::lock_guard<std::mutex> lock(secret_mu_);
  if (!secret_.empty()) return secret_;
  // Made once per database, so every process keys addresses alike.
  std::random_device rd;
  std::string fresh = RandomId(rd) + RandomId(rd);
  secret_ = pool_.With([&](Connection& c) {
    c.Exec(
        "INSERT INTO settings (name, value) VALUES ('address_key', $1)"
        " ON CONFLICT (name) DO NOTHING",
        {fresh});
    return AsText(c.Query("SELECT value FROM settings WHERE name = 'address_key'", {})[0][0]);
  });
  return secret_;
}

std::string Service::AddressKey(const std::string& client) {
  if (client.empty()) return {};
  const std::string secret = AddressSecret();
  const std::string who = Subscriber(client);
  // Not kept in clear: the counts need only tell one address from another.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%016llx%016llx",
                static_cast<unsigned long long>(Fnv(who, Fnv(secret, 1469598103934665603ull))),
                static_cast<unsigned long long>(Fnv(secret, Fnv(who, 7809847782465536322ull))));
  return buf;
}

std::int64_t Service::SystemNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Runs a database step and turns its exceptions into answers. Details go to stderr only; the
// client gets a fixed text.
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

Answer Service::NewGame(const std::string& body, const std::string& client) {
  auto req = nlohmann::json::parse(body, nullptr, false);
  if (req.is_discarded() || !req.is_object()) return Error(400, "the body is not a JSON object");
  auto daily_it = req.find("daily");
  const bool daily = daily_it != req.end();
  if (daily && (!daily_it->is_boolean() || !daily_it->get<bool>() || req.contains("difficulty")))
    return Error(400, "daily must be true, without a difficulty");
  auto it = req.find("difficulty");
  if (!daily && (it == req.end() || !it->is_number_integer() || it->get<std::int64_t>() < 1 ||
                 it->get<std::int64_t>() > 3))
    return Error(400, "difficulty must be 1, 2 or 3");
  const std::int64_t difficulty = daily ? kDaily : it->get<std::int64_t>();
  return Guard([&] {
    static thread_local std::random_device rd;
    const std::string owner = AddressKey(client);
    for (int attempt = 0; attempt < 8; ++attempt) {
      std::string id = RandomId(rd);
      std::uint32_t seed = rd();
      std::int64_t now = now_();
      // A daily game plays the day's state; the row keeps a token unique as every seed.
      const std::int32_t day = daily ? learn::DayAt(now / 1000) : 0;
      if (daily && day < 1) return Error(503, "the first day has not begun");
      const std::int64_t stored =
          daily ? -1 - static_cast<std::int64_t>((std::uint64_t{rd()} << 31) ^ rd())
                : std::int64_t{seed};
      if (daily) seed = learn::DailySeed(day);
      std::optional<Answer> refused;
      try {
        pool_.Write([&](Connection& c) {
          // A daily game counts for the per-address caps as any other.
          if (owner.empty()) {
            if (daily) {
              c.Exec(kInsertDaily, {id, difficulty, stored, now, std::int64_t{day}});
            } else {
              c.Exec(kInsertGame, {id, difficulty, std::int64_t{seed}, now});
            }
            return;
          }
          // The day's count first: its row lock makes one address's requests take turns.
          const std::int64_t issued = AsInt(c.Query(kCountIssued, {owner, now / kDayMs})[0][0]);
          if (rules_.issued_per_address > 0 && issued > rules_.issued_per_address) {
            refused =
                Error(429, "this address has had its " + std::to_string(rules_.issued_per_address) +
                               " games for today; try again tomorrow (UTC)");
          } else if (rules_.open_per_address > 0 &&
                     AsInt(c.Query(kOpenOf, {owner, now - rules_.deadline_ms,
                                             std::int64_t{rules_.tries_per_game}})[0][0]) >=
                         rules_.open_per_address) {
            refused =
                Error(429, "this address already has " + std::to_string(rules_.open_per_address) +
                               " games open; send or finish one first");
          }
          if (refused) throw Refused{};
          if (daily) {
            c.Exec(kInsertOwnedDaily, {id, difficulty, stored, now, owner, std::int64_t{day}});
          } else {
            c.Exec(kInsertOwnedGame, {id, difficulty, std::int64_t{seed}, now, owner});
          }
        });
        PurgeOpenGames(now);
      } catch (const DbConflict&) {
        continue;  // that seed (or id) was issued before: each is issued once
      } catch (const Refused&) {
        return *refused;  // rolled back: a refused request is not counted
      }
      Answer a;
      a.status = 201;
      if (daily) {
        a.json = {{"id", id},
                  {"seed", seed},
                  {"daily", day},
                  {"date", learn::DateOfDay(day)},
                  {"issued", IsoTime(now)},
                  {"deadline", IsoTime(DayStartMs(day + 1))}};
        return a;
      }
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

Answer Service::Daily() {
  const std::int32_t day = learn::DayAt(now_() / 1000);
  if (day < 1) return Error(503, "the first day has not begun");
  Answer a;
  a.json = {{"number", day}, {"date", learn::DateOfDay(day)}};
  return a;
}

void Service::PurgeOpenGames(std::int64_t now) {
  std::int64_t last = last_purge_.load();
  if (now - last < kPurgeEveryMs || !last_purge_.compare_exchange_strong(last, now)) return;
  // Past their day they can never be sent; a failure here only delays the purge.
  try {
    pool_.With([&](Connection& c) {
      c.Exec(kPurgeOpen, {now - rules_.deadline_ms});
      c.Exec(kPurgeDays, {now / kDayMs - 1});
      // The space of the deleted rows goes back to the file (a no-op on PostgreSQL, whose
      // autovacuum reuses it).
      if (!c.IsPostgres()) c.Query("PRAGMA incremental_vacuum", {});
    });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "purge of unfinished games failed: %s\n", e.what());
  }
}

Answer Service::Outcome(Connection& c, const std::string& id, int difficulty) {
  auto rows = c.Query(kSelectGame, {id});
  if (rows.empty() || IsNull(rows[0][3])) return Error(500, "internal error");
  const Row& g = rows[0];
  if (AsInt(g[7]) != 0) return Error(410, "this game has been hidden from the ranking");
  // Equal scores keep the order they were reached in, as in the game's own table. A result
  // waiting for review is told the place it takes once cleared.
  const std::string rank_of =
      "SELECT COUNT(*) FROM games WHERE difficulty = $1 AND finished IS NOT NULL AND " + visible_ +
      " AND finished >= $5"
      " AND (score > $2 OR (score = $2 AND (finished < $3 OR (finished = $3 AND id < $4))))";
  // A daily game's place is on its own day's board.
  const std::int64_t from = difficulty == kDaily
                                ? DayStartMs(static_cast<std::int32_t>(AsInt(g[9])))
                                : std::numeric_limits<std::int64_t>::min();
  auto rank = c.Query(rank_of, {std::int64_t{difficulty}, AsInt(g[4]), AsInt(g[3]), id, from});
  Answer a;
  a.json = {{"score", AsInt(g[4])}, {"stage", AsText(g[5])}, {"rank", AsInt(rank[0][0]) + 1}};
  if (AsInt(g[8]) != 0) a.json["review"] = "pending";
  return a;
}

Answer Service::Submit(const std::string& id, const std::string& body, const std::string& client) {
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
    const std::string sender = AddressKey(client);
    int difficulty = 0;
    std::int64_t seed = 0, elapsed = 0, now = 0;
    // The cheap checks, before anything is played; no connection is held while it plays.
    std::optional<Answer> early = pool_.With([&](Connection& c) -> std::optional<Answer> {
      auto rows = c.Query(kSelectGame, {id});
      if (rows.empty()) return Error(404, "no such game");
      const Row& g = rows[0];
      difficulty = static_cast<int>(AsInt(g[0]));
      seed = AsInt(g[1]);
      // A daily game plays the day's state, and counts only while its day lasts.
      if (difficulty == kDaily) {
        const std::int32_t day = static_cast<std::int32_t>(AsInt(g[9]));
        seed = learn::DailySeed(day);
        if (IsNull(g[3]) && learn::DayAt(now_() / 1000) != day)
          return Error(410, "the day of this daily game has passed");
      }
      const std::int64_t issued = AsInt(g[2]);
      // Sent twice (a lost answer, a retry): the first outcome stands.
      if (!IsNull(g[3])) return Outcome(c, id, difficulty);
      now = now_();
      elapsed = now - issued;
      if (elapsed > rules_.deadline_ms) return Error(410, "the day to send this game has passed");
      if (AsInt(g[6]) >= rules_.tries_per_game)
        return Error(410, "this game was closed after too many refused results");
      if (!sender.empty() && rules_.ranked_per_address > 0) {
        auto today = c.Query(kRankedToday, {sender, now / kDayMs});
        if (!today.empty() && AsInt(today[0][0]) >= rules_.ranked_per_address)
          return Error(429, "this address has had its " +
                                std::to_string(rules_.ranked_per_address) +
                                " ranked results for today; try again tomorrow (UTC)");
      }
      return std::nullopt;
    });
    if (early) return *early;
    // Every try counts, refused or not, taken before the check so that tries sent at once
    // cannot all pass.
    early = pool_.Write([&](Connection& c) -> std::optional<Answer> {
      if (c.Exec(kTakeTry, {id, std::int64_t{rules_.tries_per_game}}) == 1) return std::nullopt;
      auto again = c.Query(kSelectGame, {id});
      if (!again.empty() && !IsNull(again[0][3])) return Outcome(c, id, difficulty);
      return Error(410, "this game was closed after too many refused results");
    });
    if (early) return *early;
    Claim claim;
    if (checker_.peek && !checker_.peek(*replay, claim))
      return Error(422, "replay refused: not a replay this service can read");
    if (checker_.peek && (claim.difficulty != difficulty || std::int64_t{claim.seed} != seed))
      return Error(422, "the replay is not of this game");

    Verification v = checker_.verify(*replay);
    if (v.fault) return Error(500, "the replay could not be checked (" + v.reason + ")");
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
    const bool flagged = game.review >= rules_.review_threshold;
    // What is kept is what the replay endpoint serves to anyone.
    const std::string kept = game.shown.empty() ? replay64 : EncodeBase64(game.shown);
    const bool finished_here = pool_.Write([&](Connection& c) {
      const bool done =
          c.Exec(kFinishGame, {id, now, *name.name, std::int64_t{game.score}, stage,
                               std::int64_t{game.time_left}, kept, std::int64_t{game.review},
                               game.review_notes, std::int64_t{flagged ? 1 : 0}}) == 1;
      if (done && !sender.empty()) c.Query(kCountRanked, {sender, now / kDayMs});
      return done;
    });
    ForgetRankings();  // the sender's next read shows the game
    if (finished_here) {
      std::printf("ranked game %s: difficulty %d, score %d, review %d%s\n", id.c_str(), difficulty,
                  game.score, game.review, flagged ? " (waiting for review)" : "");
      std::fflush(stdout);
    }
    // Whether this call or a concurrent one finished the game, the stored outcome answers.
    return pool_.With([&](Connection& c) { return Outcome(c, id, difficulty); });
  });
}

Answer Service::Ranking(const std::string& difficulty, const std::string& offset,
                        const std::string& limit, const std::string& period) {
  long d = difficulty == "daily" ? kDaily : SmallNumber(difficulty, 3);
  if (d < 1) return Error(404, "no such difficulty");
  if (period != "" && period != "all" && period != "day" && period != "week")
    return Error(400, "period must be day, week or all");
  long off = offset.empty() ? 0 : SmallNumber(offset, 1000000);
  long lim = limit.empty() ? 10 : SmallNumber(limit, 100);
  if (off < 0) return Error(400, "offset must be a number from 0 to 1000000");
  if (lim < 1) return Error(400, "limit must be a number from 1 to 100");
  // Readers ask for the same few pages over and over: a page read a moment ago is answered
  // again without the database. Its age is checked both ways, so a clock set back cannot keep
  // a page for good.
  const std::int64_t now = now_();
  // A period is the games finished since its start: today, or this week from Monday, on
  // Japan's clock.
  const std::int32_t today = learn::DayAt(now / 1000);
  const std::int64_t from = period == "day"    ? DayStartMs(today)
                            : period == "week" ? DayStartMs(learn::WeekStartDay(today))
                                               : std::numeric_limits<std::int64_t>::min();
  const auto key = std::make_tuple(d, off, lim, from);
  const std::int64_t ttl = std::min(rules_.ranking_cache_ms, Rules::kMaxRankingCacheMs);
  if (ttl <= 0) return ReadRanking(d, off, lim, from);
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
    a = ReadRanking(d, off, lim, from);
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

Answer Service::ReadRanking(long d, long off, long lim, std::int64_t from) {
  return Guard([&] {
    const std::string ranking =
        "SELECT id, name, score, stage, finished, flagged FROM games"
        " WHERE difficulty = $1 AND finished IS NOT NULL AND " +
        visible_ + " AND finished >= $4 ORDER BY score DESC, finished, id LIMIT $2 OFFSET $3";
    auto rows = Reads().With([&](Connection& c) {
      return c.Query(ranking, {std::int64_t{d}, std::int64_t{lim}, std::int64_t{off}, from});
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
      if (AsInt(r[5]) != 0) entries.back()["review"] = "pending";
    }
    Answer a;
    a.text = nlohmann::json{{"entries", std::move(entries)}}.dump();
    return a;
  });
}

// Takes cache_mu_ itself, so callers must not hold it. Clearing and counting up happen under one
// lock; a read in progress then sees a different generation and does not store its old page.
void Service::ForgetRankings() {
  std::unique_lock<std::shared_mutex> lock(cache_mu_);
  cache_.clear();
  refreshing_.clear();  // their readers still get their answers; no one new joins them
  ++cache_generation_;
}

Answer Service::Replay(const std::string& id) {
  if (!IsGameId(id)) return Error(404, "no such ranked game");
  return Guard([&] {
    const std::string select =
        "SELECT replay FROM games WHERE id = $1 AND finished IS NOT NULL AND " + visible_;
    auto rows = Reads().With([&](Connection& c) { return c.Query(select, {id}); });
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
    // Both pools must answer; a failure in either reaches Guard and makes the check fail.
    if (reads_) reads_->With([&](Connection& c) { c.Query("SELECT 1", {}); });
    Answer a;
    a.json = {{"status", "ok"}};
    return a;
  });
}

bool Service::SetHidden(const std::string& id, bool hidden) {
  if (!IsGameId(id)) return false;
  Selection sel;
  sel.ids = {id};
  return Apply(hidden ? Action::kHide : Action::kUnhide, sel, "by id") == 1;
}

std::string Service::SelectionWhere(const Selection& s, std::vector<Param>& params) const {
  // Fixed fragments only; every value given travels as a parameter.
  std::string where = "finished IS NOT NULL";
  auto param = [&](Param p) {
    params.push_back(std::move(p));
    return "$" + std::to_string(params.size());
  };
  if (!s.ids.empty()) {
    std::string in;
    for (const std::string& id : s.ids) in += (in.empty() ? "" : ", ") + param(id);
    where += " AND id IN (" + in + ")";
  }
  if (!s.name.empty()) where += " AND name = " + param(s.name);
  if (s.from_ms >= 0) where += " AND finished >= " + param(s.from_ms);
  if (s.to_ms >= 0) where += " AND finished < " + param(s.to_ms);
  if (s.flagged) where += " AND flagged = 1";
  if (s.hidden) where += " AND hidden = 1";
  return where;
}

std::vector<ListedGame> Service::List(const Selection& s) {
  Selection sel = s;
  if (sel.Empty()) sel.flagged = true;
  std::vector<Param> params;
  const std::string sql =
      "SELECT id, name, stage, difficulty, score, review, finished, flagged, hidden,"
      " review_notes, admin_note FROM games WHERE " +
      SelectionWhere(sel, params) + " ORDER BY finished DESC, id LIMIT 10000";
  auto rows = pool_.With([&](Connection& c) { return c.Query(sql, params); });
  std::vector<ListedGame> out;
  for (const Row& r : rows) {
    ListedGame g;
    g.id = AsText(r[0]), g.name = AsText(r[1]), g.stage = AsText(r[2]);
    g.difficulty = static_cast<int>(AsInt(r[3])), g.score = static_cast<int>(AsInt(r[4]));
    g.review = static_cast<int>(AsInt(r[5]));
    g.finished = AsInt(r[6]);
    g.flagged = AsInt(r[7]) != 0, g.hidden = AsInt(r[8]) != 0;
    g.review_notes = AsText(r[9]), g.admin_note = AsText(r[10]);
    out.push_back(std::move(g));
  }
  return out;
}

std::int64_t Service::Apply(Action a, const Selection& s, const std::string& reason) {
  if (s.Empty()) throw std::invalid_argument("nothing selected");
  for (const std::string& id : s.ids)
    if (!IsGameId(id)) throw std::invalid_argument("not a game id: " + id);
  const char* action = a == Action::kHide ? "hide" : a == Action::kUnhide ? "unhide" : "clear";
  const char* set = a == Action::kHide     ? "hidden = 1"
                    : a == Action::kUnhide ? "hidden = 0"
                                           : "flagged = 0";
  const char* unchanged = a == Action::kHide     ? "hidden = 0"
                          : a == Action::kUnhide ? "hidden = 1"
                                                 : "flagged = 1";
  const std::int64_t now = now_();
  const std::int64_t changed = pool_.With([&](Connection& c) {
    return InTransaction(c, [&] {
      std::vector<Param> params;
      const std::string where = SelectionWhere(s, params) + " AND " + unchanged;
      auto ids = c.Query("SELECT id FROM games WHERE " + where, params);
      const std::string note = std::string(action) + ": " + reason;
      for (const Row& r : ids) {
        c.Exec(std::string("UPDATE games SET ") + set + ", admin_note = $2 WHERE id = $1",
               {AsText(r[0]), note});
        c.Exec(kLog, {now, AsText(r[0]), std::string(action), reason});
      }
      return static_cast<std::int64_t>(ids.size());
    });
  });
  ForgetRankings();
  return changed;
}

void Service::Backup(const std::string& file) {
  pool_.With([&](Connection& c) {
    if (c.IsPostgres())
      throw std::runtime_error("a PostgreSQL database is copied with pg_dump (see the manual)");
    // A fresh name beside the target, renamed over it once whole: the target is either the
    // old copy or the new one.
    std::random_device rd;
    const std::string part = file + ".part-" + RandomId(rd).substr(0, 8);
    bool synced = false;
    try {
      c.Exec("VACUUM INTO $1", {part});
      const int fd = open(part.c_str(), O_RDONLY | O_CLOEXEC);
      synced = fd >= 0 && fsync(fd) == 0;
      if (fd >= 0) close(fd);
    } catch (...) {
      std::remove(part.c_str());
      throw;
    }
    if (!synced || std::rename(part.c_str(), file.c_str()) != 0) {
      std::remove(part.c_str());
      throw std::runtime_error("cannot write the copy to " + file);
    }
    const std::string folder = std::filesystem::path(file).parent_path().string();
    const int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) fsync(dir), close(dir);
  });
}

}  // namespace mikiwame::server

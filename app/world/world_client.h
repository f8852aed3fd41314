// The game's side of the world ranking: the service's four calls over the platform's HTTP, and
// the results that could not be sent yet. Names are the game's code page 932 bytes here and
// UTF-8 on the wire. Desktop only; nothing here draws or touches a scene.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "app/world_panel.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/text.h"

namespace world {

enum class Status {
  Ok,
  Offline,    // no answer, the service busy (429) or down (5xx): try again later
  Refused,    // the service said no (4xx): the same request will never succeed
  BadAnswer,  // the answer is not what the service sends: treated as no answer
};

template <typename T>
struct Result {
  Status status = Status::Offline;
  T value{};
  std::string error;  // why not, for the player (UTF-8), when status is not Ok
  bool ok() const { return status == Status::Ok; }
};

struct IssuedGame {
  std::string id;  // 32 hex digits, the game's only handle
  std::uint32_t seed = 0;
  std::int32_t day = 0;  // a daily game's day number; 0 for a difficulty's
};

struct Outcome {
  std::int32_t score = 0;
  platform::AnsiString stage;  // "1".."25" or "ALL"
  int rank = 0;                // 1 is the top
  std::string game;            // the id it is the outcome of
  int board = 0;               // a kept result's difficulty or kWorldDailyBoard; 0: unknown
};

struct Entry {
  int rank = 0;
  platform::AnsiString name;  // code page 932, at most 16 bytes
  std::int32_t score = 0;
  platform::AnsiString stage;
  std::string date;  // ISO 8601, UTC
  std::string game;  // the id to ask Replay for
};

class WorldClient {
 public:
  // `base` is the service's address, e.g. "https://ranking.example.org"; plain http only on
  // this machine (127.0.0.1, localhost, [::1]).
  WorldClient(platform::HttpClient& http, std::string base);
  // False (with the reason) when the address is refused; every call then answers Refused.
  bool Usable(std::string* why = nullptr) const;

  Result<IssuedGame> NewGame(int difficulty);
  // Today's daily game: its seed is the day's. A service without daily games refuses it.
  Result<IssuedGame> NewDailyGame();
  // Today's daily number on the service's clock (GET /v1/daily); Refused by a service that
  // keeps no daily set, and so no boards by period either.
  Result<std::int32_t> Today();
  Result<Outcome> SendResult(const std::string& id, const platform::AnsiString& name,
                             const std::string& replay);
  // `difficulty` 1 to 3, or kWorldDailyBoard; a period other than All only of a service whose
  // Today() answers (an older one would answer all time).
  Result<std::vector<Entry>> Ranking(int difficulty, int offset, int limit,
                                     WorldPeriod period = WorldPeriod::All);
  Result<std::string> Replay(const std::string& id);

  std::uint32_t timeoutMs = 10000;

 private:
  platform::HttpAnswer Call(const std::string& method, const std::string& path,
                            const std::string& body, std::size_t maxBytes);
  Result<IssuedGame> Issue(const nlohmann::json& request, bool daily);
  // The name as kept by the queue, already UTF-8.
  Result<Outcome> Send(const std::string& id, const std::string& nameUtf8,
                       const std::string& replay);
  friend class PendingResults;
  platform::HttpClient& http_;
  std::string base_;
  std::string refused_;
};

// Results kept until the service answers again, in a file of their own beside pekoto.dat (which
// stays as it is). Each is dropped a day after its game was issued: the service refuses it then.
class PendingResults {
 public:
  using Clock = std::function<std::int64_t()>;  // seconds since 1970
  static constexpr const char* kFileName = "world-pending.json";
  static constexpr std::size_t kMaxResults = 32;
  static constexpr std::int64_t kLifetimeS = 24 * 3600;

  PendingResults(platform::FileStore& files, Clock now, std::string path = kFileName);

  // Keeps a result to send later; `issuedAt` is when NewGame answered (this clock). The oldest
  // goes when kMaxResults are kept. False (with `error`) when the file cannot be written.
  // `board` is the game's difficulty or kWorldDailyBoard, told back with its outcome.
  bool Add(const std::string& id, const platform::AnsiString& name, const std::string& replay,
           std::int64_t issuedAt, std::string* error = nullptr, int board = 0);
  std::size_t Count();

  struct Report {
    std::vector<Outcome> sent;
    std::size_t dropped = 0;            // refused by the service or past their day
    std::vector<std::string> refusals;  // the service's reason for each it refused
    std::size_t kept = 0;               // the service did not answer: tried again next time
  };
  // Sends what is kept, oldest first, until the service stops answering.
  Report SendAll(WorldClient& client);

 private:
  struct Item {
    std::string id;
    std::string nameUtf8;
    std::string replay;
    std::int64_t issuedAt = 0;
    int board = 0;
  };
  std::vector<Item> Load();
  bool Save(const std::vector<Item>& items, std::string* error);

  platform::FileStore& files_;
  Clock now_;
  std::string path_;
};

// The games this player's results were ranked for, so the boards can mark the player's own
// place: `ID<TAB>BOARD<TAB>SENT` lines (SENT in seconds since 1970) in a file of their own
// beside world-pending.json, newest last, at most kMaxGames. Ids only: nothing of the player.
class SentGames {
 public:
  static constexpr const char* kFileName = "world-sent.tsv";
  static constexpr std::size_t kMaxGames = 500;
  struct Game {
    std::string id;
    int board = 0;
    std::int64_t sentAt = 0;
  };
  explicit SentGames(platform::FileStore& files, std::string path = kFileName);
  // A file not of these lines is kept aside as world-sent.tsv.damaged and read as empty.
  std::vector<Game> Load();
  bool Add(const std::vector<Game>& games, std::string* error = nullptr);

 private:
  platform::FileStore& files_;
  std::string path_;
};

}  // namespace world

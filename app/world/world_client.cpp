/*
 * Asks a ranking service for new games, the day's number, rankings and replays, sends it finished
 * games, and keeps two files of results between runs. A WorldClient request passes its own checks
 * first, goes out through Call, and has its JSON checked field by field before a Result carries it
 * back. The Status in that Result drives the queue: PendingResults::SendAll drops what was refused
 * and keeps what got no usable answer. PendingResults and SentGames hold no list in memory; they
 * load the file, change the list and write it whole again. A file that does not read as expected
 * is set aside and counts as empty.
 */
#include "app/world/world_client.h"

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <utility>

#include "game/daily_clock.h"

namespace world {

namespace {

using nlohmann::json;

// These caps go to the HTTP client as maxAnswerBytes, one for each kind of answer. A ranking asks
// for at most 100 entries, so its 64 KiB leave about 655 bytes for each.
constexpr std::size_t kSmallAnswer = 16 * 1024;
constexpr std::size_t kRankingAnswer = 64 * 1024;
constexpr std::size_t kReplayAnswer = 64 * 1024;  // the service keeps none larger
constexpr std::size_t kPendingFileLimit = 4 * 1024 * 1024;
constexpr std::size_t kSentFileLimit = 64 * 1024;  // 500 lines of under 60 bytes

// Ids are put into request paths and into the tab-separated file of sent games. Taking just 32
// lower-case hex digits keeps slashes, tabs and line ends out of both.
bool IsGameId(const std::string& id) {
  return id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// Takes "ALL" or a number from 1 to 25 written without a leading zero: "7" passes, "07", "0" and
// "26" do not.
bool IsStage(const std::string& s) {
  if (s == "ALL") return true;
  if (s.empty() || s.size() > 2 ||
      !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  // The length and digit checks above come first because stoi throws on text without a number or
  // with one too large.
  int n = std::stoi(s);
  return n >= 1 && n <= 25 && s[0] != '0';
}

// Standard Base64 with padding: three bytes become four letters, and a last group of one or two
// bytes is filled up with "==" or "=". The reserve is exact: 4 bytes give (4 + 2) / 3 * 4 = 8
// letters.
std::string Base64(const std::string& bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as i + 2 < size because size() - 2 would wrap around to a huge value for inputs of
  // zero or one byte.
  for (; i + 2 < bytes.size(); i += 3) {
    std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16 |
                      static_cast<unsigned char>(bytes[i + 1]) << 8 |
                      static_cast<unsigned char>(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(v >> s) & 63];
  }
  if (i < bytes.size()) {
    std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Gathers six bits a letter in v and puts out a byte whenever eight are there. False means out may
// already hold part of the text, so use it only on true. Empty text decodes to empty bytes.
bool FromBase64(const std::string& text, std::string& out) {
  if (text.size() % 4 != 0) return false;
  out.clear();
  std::uint32_t v = 0;
  int bits = 0;
  std::size_t pad = 0;
  for (char c : text) {
    int d;
    if (c >= 'A' && c <= 'Z')
      d = c - 'A';
    else if (c >= 'a' && c <= 'z')
      d = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      d = c - '0' + 52;
    else if (c == '+')
      d = 62;
    else if (c == '/')
      d = 63;
    else if (c == '=') {
      ++pad;
      continue;
    } else {
      return false;
    }
    if (pad) return false;  // data after padding
    v = v << 6 | static_cast<std::uint32_t>(d);
    bits += 6;
    // For "QUI=" the bit count goes 6, 12, 10: the second letter puts out 'A' and leaves 4 bits,
    // the third puts out 'B' and leaves 2. Older bits stay in v above the count, where the mask
    // hides them until the unsigned shift pushes them out.
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((v >> bits) & 0xFF);
    }
  }
  return pad <= 2;
}

// UTF-8 from the service into the game's code page; a character it has no form for shows as '?'.
platform::AnsiString ToGameText(const std::string& utf8) {
  platform::AnsiString out;
  if (platform::TrySjis(utf8, out)) return out;
  out.clear();
  for (std::size_t i = 0; i < utf8.size();) {
    // The lead byte tells the character's length: 0xE3 >> 4 is 14, so three bytes. A stray
    // continuation byte matches no case and counts as one, which keeps the loop moving.
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    std::size_t len = c < 0x80         ? 1
                      : (c >> 5) == 6  ? 2
                      : (c >> 4) == 14 ? 3
                      : (c >> 3) == 30 ? 4
                                       : 1;
    // A character cut off at the end of the text must not carry i past the end.
    len = std::min(len, utf8.size() - i);
    platform::AnsiString one;
    out += platform::TrySjis(utf8.substr(i, len), one) ? one : "?";
    i += len;
  }
  return out;
}

// A file not of ours, kept as it was beside its name.
void KeepAside(platform::FileStore& files, const std::string& path, const std::string& bytes) {
  std::string replaced, error;
  files.Replace(path + ".damaged", bytes, replaced, error);
}

// Writes the reason to error only on failure, and error may be null.
bool ReplaceWhole(platform::FileStore& files, const std::string& path, const std::string& text,
                  std::string* error) {
  std::string replaced, why;
  if (files.Replace(path, text, replaced, why)) return true;
  if (error) *error = why;
  return false;
}

// The value stays default-constructed, so T needs a default constructor and callers must look at
// the status before the value.
template <typename T>
Result<T> Fail(Status s, std::string why) {
  Result<T> r;
  r.status = s;
  r.error = std::move(why);
  return r;
}

// The status of an answer that is not a success, with the service's reason when it gave one.
template <typename T>
Result<T> FromFailure(const platform::HttpAnswer& a) {
  if (a.status == 0) return Fail<T>(Status::Offline, "no answer: " + a.error);
  std::string why = "the service answered " + std::to_string(a.status);
  // With exceptions turned off, a body that is not JSON parses to a discarded value; is_object is
  // false for it and the plain status text stays.
  json j = json::parse(a.body, nullptr, false);
  if (j.is_object() && j.contains("error") && j["error"].is_string())
    why = j["error"].get<std::string>().substr(0, 200);
  // This choice decides what becomes of a queued result. 429 and the 5xx codes count as Offline,
  // so SendAll keeps the result for another time; a 404, say, is Refused and the result is
  // dropped.
  if (a.status == 429 || a.status >= 500) return Fail<T>(Status::Offline, why);
  return Fail<T>(Status::Refused, why);
}

// Any other code, even another 2xx, goes through FromFailure and comes out as Refused or Offline.
bool IsSuccess(const platform::HttpAnswer& a) {
  return a.status == 200 || a.status == 201;
}

// Takes JSON integers only: 3.0 or "3" fails. v is written before the range check, so it may hold
// an out-of-range number when the answer is false.
bool IntIn(const json& j, const char* key, std::int64_t lo, std::int64_t hi, std::int64_t& v) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number_integer()) return false;
  v = it->get<std::int64_t>();
  return v >= lo && v <= hi;
}

// maxLen counts bytes of UTF-8, not characters. As with IntIn, v may be filled although the answer
// is false.
bool TextOf(const json& j, const char* key, std::size_t maxLen, std::string& v) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return false;
  v = it->get<std::string>();
  return v.size() <= maxLen;
}

}  // namespace

// Trailing slashes go because each request path starts with one. A base that does not qualify
// throws nothing: the reason is kept in refused_, and the public requests then answer Refused
// without touching the network.
WorldClient::WorldClient(platform::HttpClient& http, std::string base)
    : http_(http), base_(std::move(base)) {
  while (!base_.empty() && base_.back() == '/') base_.pop_back();
  const bool https = base_.rfind("https://", 0) == 0;
  const bool plain = base_.rfind("http://", 0) == 0;
  std::string rest = base_.substr(https ? 8 : plain ? 7 : 0);
  std::string host = rest.substr(0, rest.find_first_of(":/"));
  // The cut at the first colon leaves just "[" of a bracketed IPv6 host, so the loopback one is
  // put back whole.
  if (rest.rfind("[::1]", 0) == 0) host = "[::1]";
  if (!https && !plain) {
    refused_ = "the ranking address must start with https://";
  } else if (host.empty() || std::any_of(base_.begin(), base_.end(), [](char c) {
               // The cast matters where char is signed: bytes of 0x80 and above would be negative
               // there and count as control characters. A '?' or '#' would turn the path appended
               // later into a query or a fragment.
               return static_cast<unsigned char>(c) <= ' ' || c == '?' || c == '#';
             })) {
    refused_ = "the ranking address is not a plain address";
  } else if (plain && host != "127.0.0.1" && host != "localhost" && host != "[::1]") {
    refused_ = "the ranking address must use https:// (plain http only on this machine)";
  }
}

// why is written in both cases and is empty when the client can be used.
bool WorldClient::Usable(std::string* why) const {
  if (why) *why = refused_;
  return refused_.empty();
}

// Sends one request, with no retry. timeoutMs is read at each call, so a change to it holds from
// the next request on.
platform::HttpAnswer WorldClient::Call(const std::string& method, const std::string& path,
                                       const std::string& body, std::size_t maxBytes) {
  platform::HttpRequest r;
  r.method = method;
  r.url = base_ + path;
  r.body = body;
  r.timeoutMs = timeoutMs;
  r.maxAnswerBytes = maxBytes;
  return http_.Send(r);
}

Result<IssuedGame> WorldClient::NewGame(int difficulty) {
  if (!refused_.empty()) return Fail<IssuedGame>(Status::Refused, refused_);
  if (difficulty < 1 || difficulty > 3)
    return Fail<IssuedGame>(Status::Refused, "difficulty must be 1, 2 or 3");
  return Issue(json{{"difficulty", difficulty}}, false);
}

Result<IssuedGame> WorldClient::NewDailyGame() {
  if (!refused_.empty()) return Fail<IssuedGame>(Status::Refused, refused_);
  return Issue(json{{"daily", true}}, true);
}

// Shared by ranked and daily games. The seed is checked against 32 bits before the cast, so
// 4294967296 is a bad answer rather than seed 0. A day is required only of a daily game; otherwise
// it stays 0.
Result<IssuedGame> WorldClient::Issue(const nlohmann::json& request, bool daily) {
  auto a = Call("POST", "/v1/games", request.dump(), kSmallAnswer);
  if (!IsSuccess(a)) return FromFailure<IssuedGame>(a);
  json j = json::parse(a.body, nullptr, false);
  Result<IssuedGame> r;
  std::int64_t seed = 0, day = 0;
  if (!j.is_object() || !TextOf(j, "id", 32, r.value.id) || !IsGameId(r.value.id) ||
      !IntIn(j, "seed", 0, 0xFFFFFFFFLL, seed) ||
      (daily && !IntIn(j, "daily", 1, learn::kLastDay, day)))
    return Fail<IssuedGame>(Status::BadAnswer, "the service's answer is not a new game");
  r.value.seed = static_cast<std::uint32_t>(seed);
  r.value.day = static_cast<std::int32_t>(day);
  r.status = Status::Ok;
  return r;
}

// Day number 0 is accepted here, while a daily game from Issue must have a day of at least 1.
Result<std::int32_t> WorldClient::Today() {
  if (!refused_.empty()) return Fail<std::int32_t>(Status::Refused, refused_);
  auto a = Call("GET", "/v1/daily", "", kSmallAnswer);
  if (!IsSuccess(a)) return FromFailure<std::int32_t>(a);
  json j = json::parse(a.body, nullptr, false);
  std::int64_t day = 0;
  if (!j.is_object() || !IntIn(j, "number", 0, learn::kLastDay, day))
    return Fail<std::int32_t>(Status::BadAnswer, "the service's answer is not a day");
  Result<std::int32_t> r;
  r.value = static_cast<std::int32_t>(day);
  r.status = Status::Ok;
  return r;
}

Result<Outcome> WorldClient::SendResult(const std::string& id, const platform::AnsiString& name,
                                        const std::string& replay) {
  if (!refused_.empty()) return Fail<Outcome>(Status::Refused, refused_);
  if (!IsGameId(id)) return Fail<Outcome>(Status::Refused, "not a game of the service");
  return Send(id, platform::ToUtf8(name), replay);
}

// Takes the name already in UTF-8, since the queue stores it so; SendResult converts from the
// game's code page first. SendAll calls this directly, hence the same checks again.
Result<Outcome> WorldClient::Send(const std::string& id, const std::string& nameUtf8,
                                  const std::string& replay) {
  if (!refused_.empty()) return Fail<Outcome>(Status::Refused, refused_);
  if (!IsGameId(id)) return Fail<Outcome>(Status::Refused, "not a game of the service");
  json body = {{"name", nameUtf8}, {"replay", Base64(replay)}};
  auto a = Call("POST", "/v1/games/" + id + "/result", body.dump(), kSmallAnswer);
  if (!IsSuccess(a)) return FromFailure<Outcome>(a);
  json j = json::parse(a.body, nullptr, false);
  Result<Outcome> r;
  std::int64_t score = 0, rank = 0;
  std::string stage;
  if (!j.is_object() || !IntIn(j, "score", INT32_MIN, INT32_MAX, score) ||
      !IntIn(j, "rank", 1, INT32_MAX, rank) || !TextOf(j, "stage", 3, stage) || !IsStage(stage))
    return Fail<Outcome>(Status::BadAnswer, "the service's answer is not an outcome");
  // The board is not part of the service's answer; SendAll fills it in from the queued item.
  r.value = {static_cast<std::int32_t>(score), stage, static_cast<int>(rank), id};
  r.status = Status::Ok;
  return r;
}

Result<std::vector<Entry>> WorldClient::Ranking(int difficulty, int offset, int limit,
                                                WorldPeriod period) {
  using R = Result<std::vector<Entry>>;
  if (!refused_.empty()) return Fail<std::vector<Entry>>(Status::Refused, refused_);
  const bool daily = difficulty == kWorldDailyBoard;
  if ((!daily && (difficulty < 1 || difficulty > 3)) || offset < 0 || limit < 1 || limit > 100)
    return Fail<std::vector<Entry>>(Status::Refused,
                                    "difficulty 1 to 3 or daily, offset from 0, limit 1 to 100");
  // The all-time board is asked as before, so an older service answers it alike.
  std::string path = "/v1/ranking/" + (daily ? std::string("daily") : std::to_string(difficulty)) +
                     "?offset=" + std::to_string(offset) + "&limit=" + std::to_string(limit);
  if (period == WorldPeriod::Day) path += "&period=day";
  if (period == WorldPeriod::Week) path += "&period=week";
  auto a = Call("GET", path, "", kRankingAnswer);
  if (!IsSuccess(a)) return FromFailure<std::vector<Entry>>(a);
  json j = json::parse(a.body, nullptr, false);
  // One bad entry rejects the whole ranking, so a caller never gets a list with gaps.
  const auto bad = [] {
    return Fail<std::vector<Entry>>(Status::BadAnswer, "the service's answer is not a ranking");
  };
  if (!j.is_object() || !j.contains("entries") || !j["entries"].is_array() ||
      j["entries"].size() > static_cast<std::size_t>(limit))
    return bad();
  R r;
  for (const json& e : j["entries"]) {
    Entry x;
    std::int64_t rank = 0, score = 0;
    std::string name, stage;
    // 16 bytes of code page 932 are at most 48 of UTF-8.
    if (!e.is_object() || !IntIn(e, "rank", 1, INT32_MAX, rank) ||
        !IntIn(e, "score", INT32_MIN, INT32_MAX, score) || !TextOf(e, "name", 48, name) ||
        !TextOf(e, "stage", 3, stage) || !IsStage(stage) || !TextOf(e, "date", 40, x.date) ||
        !TextOf(e, "game", 32, x.game) || !IsGameId(x.game))
      return bad();
    x.rank = static_cast<int>(rank);
    x.score = static_cast<std::int32_t>(score);
    x.name = ToGameText(name);
    // The 48-byte check on the UTF-8 is not enough: 48 ASCII letters pass it and are still 48
    // bytes in the game's code page, where 16 is the most.
    if (x.name.size() > 16) return bad();
    x.stage = stage;
    r.value.push_back(std::move(x));
  }
  r.status = Status::Ok;
  return r;
}

// The body is handed on as it came; its replay format is not checked here.
Result<std::string> WorldClient::Replay(const std::string& id) {
  if (!refused_.empty()) return Fail<std::string>(Status::Refused, refused_);
  if (!IsGameId(id)) return Fail<std::string>(Status::Refused, "not a game of the service");
  auto a = Call("GET", "/v1/games/" + id + "/replay", "", kReplayAnswer);
  if (!IsSuccess(a)) return FromFailure<std::string>(a);
  Result<std::string> r;
  r.value = std::move(a.body);
  r.status = Status::Ok;
  return r;
}

PendingResults::PendingResults(platform::FileStore& files, Clock now, std::string path)
    : files_(files), now_(std::move(now)), path_(std::move(path)) {}

// All or nothing: one bad item gives up the whole list. A file that cannot be read at all just
// means an empty queue, with nothing set aside.
std::vector<PendingResults::Item> PendingResults::Load() {
  std::vector<Item> items;
  std::string bytes;
  bool whole = false;
  if (!files_.Read(path_, kPendingFileLimit, bytes, whole)) return items;
  json j = json::parse(bytes, nullptr, false);
  bool damaged = !whole || !j.is_object() || !j.contains("results") || !j["results"].is_array();
  if (!damaged) {
    for (const json& e : j["results"]) {
      Item it;
      std::string replay64;
      // 128 KiB of Base64 hold 96 KiB of replay. The upper bound on "issued" leaves room for the
      // subtraction from the clock in SendAll.
      if (!e.is_object() || !TextOf(e, "id", 32, it.id) || !IsGameId(it.id) ||
          !TextOf(e, "name", 48, it.nameUtf8) || !TextOf(e, "replay", 128 * 1024, replay64) ||
          !FromBase64(replay64, it.replay) || !IntIn(e, "issued", 0, INT64_MAX / 2, it.issuedAt)) {
        damaged = true;
        break;
      }
      // Kept by a version before the boards by period: no board, which marks nothing.
      std::int64_t board = 0;
      if (e.contains("board") && !IntIn(e, "board", 0, kWorldDailyBoard, board)) {
        damaged = true;
        break;
      }
      it.board = static_cast<int>(board);
      items.push_back(std::move(it));
    }
  }
  if (damaged) {
    // Kept aside as it was, so nothing is lost; the queue starts again empty.
    KeepAside(files_, path_, bytes);
    items.clear();
  }
  return items;
}

bool PendingResults::Save(const std::vector<Item>& items, std::string* error) {
  json list = json::array();
  for (const Item& it : items)
    list.push_back({{"id", it.id},
                    {"name", it.nameUtf8},
                    {"replay", Base64(it.replay)},
                    {"issued", it.issuedAt},
                    {"board", it.board}});
  return ReplaceWhole(files_, path_, json{{"results", list}}.dump(), error);
}

// Adding an id again replaces its item and moves it to the end. issuedAt must not be negative and
// board must lie between 0 and kWorldDailyBoard, or the next Load takes the file as damaged. The
// name is stored as UTF-8 because JSON text has to be.
bool PendingResults::Add(const std::string& id, const platform::AnsiString& name,
                         const std::string& replay, std::int64_t issuedAt, std::string* error,
                         int board) {
  if (!IsGameId(id)) {
    if (error) *error = "not a game of the service";
    return false;
  }
  std::vector<Item> items = Load();
  items.erase(
      std::remove_if(items.begin(), items.end(), [&](const Item& it) { return it.id == id; }),
      items.end());
  items.push_back({id, platform::ToUtf8(name), replay, issuedAt, board});
  // The list runs from oldest to newest addition, so the surplus goes from the front: two over the
  // limit, and the first two are gone.
  if (items.size() > kMaxResults) items.erase(items.begin(), items.end() - kMaxResults);
  return Save(items, error);
}

// Reads the file each time, and counts results past their lifetime too, as only SendAll drops
// those.
std::size_t PendingResults::Count() {
  return Load().size();
}

// Goes through the queue in order. With four items, the first accepted, the second refused and the
// third unanswered, the fourth is not tried: one sent, one dropped, two kept.
PendingResults::Report PendingResults::SendAll(WorldClient& client) {
  Report report;
  std::vector<Item> items = Load();
  if (items.empty()) return report;
  std::vector<Item> keep;
  bool stopped = false;
  const std::int64_t now = now_();
  for (Item& it : items) {
    // Checked before stopped, so results that are too old go even when the service does not
    // answer. An age of exactly kLifetimeS is still sent. issuedAt must be in the clock's own
    // unit.
    if (now - it.issuedAt > kLifetimeS) {
      ++report.dropped;
      continue;
    }
    if (stopped) {
      keep.push_back(std::move(it));
      continue;
    }
    auto r = client.Send(it.id, it.nameUtf8, it.replay);
    if (r.ok()) {
      r.value.board = it.board;
      report.sent.push_back(r.value);
    } else if (r.status == Status::Refused) {
      ++report.dropped;
      report.refusals.push_back(r.error);
    } else {
      // An answer that arrived but made no sense (BadAnswer) ends up here as well, so its result
      // is kept.
      stopped = true;  // the service does not answer now; the rest waits with this one
      keep.push_back(std::move(it));
    }
  }
  report.kept = keep.size();
  // The file is written once, after the loop; until then it still lists every result, including
  // those already sent.
  Save(keep, nullptr);
  return report;
}

SentGames::SentGames(platform::FileStore& files, std::string path)
    : files_(files), path_(std::move(path)) {}

// Each line is an id, a board and a time, parted by tabs. A single line that breaks the form, even
// an empty one, makes the whole file count as damaged.
std::vector<SentGames::Game> SentGames::Load() {
  std::vector<Game> games;
  std::string bytes;
  bool whole = false;
  if (!files_.Read(path_, kSentFileLimit, bytes, whole)) return games;
  bool damaged = !whole;
  for (std::size_t at = 0; !damaged && at < bytes.size();) {
    std::size_t end = bytes.find('\n', at);
    // The last line may lack its line end; at then passes the size and the loop stops.
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(at, end - at);
    at = end + 1;
    // Without a first tab, tab1 + 1 wraps to 0 and the second search merely finds nothing either;
    // the check below covers both.
    const std::size_t tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
    Game g;
    if (tab1 == std::string::npos || tab2 == std::string::npos) {
      damaged = true;
      break;
    }
    g.id = line.substr(0, tab1);
    const std::string board = line.substr(tab1 + 1, tab2 - tab1 - 1), sent = line.substr(tab2 + 1);
    const auto digits = [](const std::string& t, std::size_t most) {
      return !t.empty() && t.size() <= most &&
             std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // The digit limits, 2 for the board and 12 for the time, keep atoi and atoll within range. A
    // third tab would fall into the time and fail there.
    if (!IsGameId(g.id) || !digits(board, 2) || !digits(sent, 12)) {
      damaged = true;
      break;
    }
    g.board = std::atoi(board.c_str());
    g.sentAt = std::atoll(sent.c_str());
    if (g.board != kWorldDailyBoard && (g.board < 1 || g.board > 3)) {
      damaged = true;
      break;
    }
    games.push_back(std::move(g));
  }
  if (damaged) {
    KeepAside(files_, path_, bytes);
    games.clear();
  }
  return games;
}

// Entries with a malformed id are passed over without an error, and a known id is replaced and
// moved to the end. Board and time are not checked here: anything but 1 to 3 or kWorldDailyBoard,
// or a negative time, makes the next Load set the whole file aside.
bool SentGames::Add(const std::vector<Game>& add, std::string* error) {
  std::vector<Game> games = Load();
  for (const Game& g : add) {
    if (!IsGameId(g.id)) continue;
    games.erase(std::remove_if(games.begin(), games.end(),
                               [&](const Game& kept) { return kept.id == g.id; }),
                games.end());
    games.push_back(g);
  }
  // As in the queue, the oldest entries stand in front and go first.
  if (games.size() > kMaxGames) games.erase(games.begin(), games.end() - kMaxGames);
  std::string text;
  for (const Game& g : games)
    text += g.id + "\t" + std::to_string(g.board) + "\t" + std::to_string(g.sentAt) + "\n";
  return ReplaceWhole(files_, path_, text, error);
}

}  // namespace world

// The program's half of the page's world ranking (world.js is the other half).
#include "platform/web/world.h"

#include <emscripten.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "platform/files.h"
#include "platform/text.h"

// "id seed" of the ready game, taken; null when there is none (or world.js is not loaded).
EM_JS(char*, mk_world_take, (int difficulty), {
  var s = window.MkWorld ? MkWorld.take(difficulty) : null;
  if (!s) return 0;
  var n = lengthBytesUTF8(s) + 1;
  var p = _malloc(n);
  stringToUTF8(s, p, n);
  return p;
});
EM_JS(void, mk_world_offer,
      (const char* id, const unsigned char* replay, int size, int difficulty, int score, int stage,
       int rank, const char* name),
      {
        if (!window.MkWorld) return;
        MkWorld.offer({
          id : UTF8ToString(id),
          replay : HEAPU8.slice(replay, replay + size),
          difficulty : difficulty,
          score : score,
          stage : stage,
          rank : rank,
          name : UTF8ToString(name)
        });
      });
EM_JS(void, mk_world_watched, (const char* reason), {
  if (window.MkWorld) MkWorld.watched(UTF8ToString(reason));
});

namespace platform {
namespace web {

namespace {
// A replay file is never larger (replay::kMaxFileBytes); the page checks the same bound.
constexpr std::size_t kMaxReplayBytes = 1u << 20;
std::function<std::string(const std::string&)> watchHandler;
}  // namespace

std::optional<IssuedGame> TakeIssuedGame(int difficulty) {
  char* taken = mk_world_take(difficulty);
  if (!taken) return std::nullopt;
  const std::string text = taken;
  std::free(taken);
  // 32 hex digits, a space, the seed in decimal: anything else is not a game to play on.
  const auto space = text.find(' ');
  if (space == std::string::npos || space == 0 || space > 64) return std::nullopt;
  const std::string digits = text.substr(space + 1);
  if (digits.empty() || digits.size() > 10 ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const unsigned long long seed = std::strtoull(digits.c_str(), nullptr, 10);
  if (seed > 0xFFFFFFFFull) return std::nullopt;
  return IssuedGame{text.substr(0, space), static_cast<std::uint32_t>(seed)};
}

void OfferResult(const FinishedGame& game) {
  mk_world_offer(game.id.c_str(), reinterpret_cast<const unsigned char*>(game.replay.data()),
                 static_cast<int>(game.replay.size()), game.difficulty, game.score, game.stage,
                 game.rank, game.nameUtf8.c_str());
}

void SetWatchHandler(std::function<std::string(const std::string&)> handler) {
  watchHandler = std::move(handler);
}

void WatchEnded(const std::string& reason) {
  mk_world_watched(reason.c_str());
}

}  // namespace web
}  // namespace platform

// Called by the page: a replay file it wrote into the watch folder, by its name, to watch.
// Answers empty when the watch will start, else why not.
extern "C" EMSCRIPTEN_KEEPALIVE const char* mk_world_watch(const char* name) {
  static std::string answer;
  const std::string file = name ? name : "";
  std::string bytes;
  auto folder = platform::CreatePosixFiles(platform::web::kWatchFolder);
  if (!platform::web::watchHandler) {
    answer = "再生できません。";
  } else if (file.empty() || file == "." || file == ".." || file.find('/') != std::string::npos) {
    answer = "再生するファイルの名前が正しくありません。";
  } else if (bool whole = false;
             !folder->Read(file, platform::web::kMaxReplayBytes, bytes, whole) || !whole) {
    answer = "リプレイのファイルを読めません。";
  } else {
    answer = platform::web::watchHandler(bytes);
  }
  return answer.c_str();
}

// Called by the page: the bytes a name takes in code page 932, or -1 when it has a character
// that code page 932 lacks or a control character.
extern "C" EMSCRIPTEN_KEEPALIVE int mk_world_name_bytes(const char* utf8) {
  std::string cp932;
  if (!utf8 || !platform::TrySjis(utf8, cp932)) return -1;
  for (unsigned char c : std::string(utf8))
    if (c < 0x20 || c == 0x7F) return -1;
  return static_cast<int>(cp932.size());
}

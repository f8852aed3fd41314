// The calls between the program and the page's world ranking script (world.js).
#include <emscripten.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "platform/page.h"
#include "platform/text.h"

// The ready game's text, taken; null when there is none (or world.js is not loaded).
EM_JS(char*, mk_world_take, (int slot, int played, unsigned seed), {
  var s = window.MkWorld ? MkWorld.take(slot, played ? seed >>> 0 : null) : null;
  if (!s) return 0;
  var n = lengthBytesUTF8(s) + 1;
  var p = _malloc(n);
  stringToUTF8(s, p, n);
  return p;
});
EM_JS(void, mk_world_offer, (const char* fields, const unsigned char* bytes, int size), {
  if (!window.MkWorld) return;
  var o = JSON.parse(UTF8ToString(fields));
  o.replay = HEAPU8.slice(bytes, bytes + size);
  MkWorld.offer(o);
});
EM_JS(void, mk_world_watched, (const char* reason), {
  if (window.MkWorld) MkWorld.watched(UTF8ToString(reason));
});

namespace platform {
namespace web {

namespace {
// The folder of the program's file system the page writes a file to watch into.
constexpr const char* kWatchFolder = "/world/";
std::function<std::string(const std::string&)> watchHandler;

std::optional<std::string> Taken(char* taken) {
  if (!taken) return std::nullopt;
  std::string text = taken;
  std::free(taken);
  return text;
}
}  // namespace

std::optional<std::string> TakeIssuedGame(int slot) {
  return Taken(mk_world_take(slot, 0, 0));
}

std::optional<std::string> TakeIssuedGameFor(int slot, std::uint32_t seed) {
  return Taken(mk_world_take(slot, 1, seed));
}

void OfferResult(const std::string& fieldsJson, const std::string& bytes) {
  mk_world_offer(fieldsJson.c_str(), reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<int>(bytes.size()));
}

void SetWatchHandler(std::function<std::string(const std::string&)> handler) {
  watchHandler = std::move(handler);
}

void WatchEnded(const std::string& reason) {
  mk_world_watched(reason.c_str());
}

}  // namespace web
}  // namespace platform

// Called by the page: a file it wrote into the watch folder, by its name, to watch. Answers
// empty when the watch will start, else why not.
extern "C" EMSCRIPTEN_KEEPALIVE const char* mk_world_watch(const char* name) {
  static std::string answer;
  const std::string file = name ? name : "";
  if (!platform::web::watchHandler) {
    answer = "再生できません。";
  } else if (file.empty() || file == "." || file == ".." || file.find('/') != std::string::npos) {
    answer = "再生するファイルの名前が正しくありません。";
  } else {
    answer = platform::web::watchHandler(platform::web::kWatchFolder + file);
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

// The page's side of the world ranking: the games it was issued, the results it sends, and
// the replays of ranked games it asks to watch. The page does the talking to the service;
// the program only plays on a seed it is given and hands back what it recorded.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {
namespace web {

struct IssuedGame {
  std::string id;  // the service's handle on the game
  std::uint32_t seed = 0;
};

// The page's ready game of the difficulty (1 to 3), which it then counts as used; none when
// the player does not take part or no game is ready.
std::optional<IssuedGame> TakeIssuedGame(int difficulty);

struct FinishedGame {
  std::string id;
  std::string replay;  // the replay file's bytes
  int difficulty = 0;
  int score = 0;
  int stage = 0;  // 26 after a clear
  int rank = 0;   // the place it took in this browser's ranking, 0 for none
  std::string nameUtf8;
};
// Hands a game played on an issued seed to the page, which offers to send it.
void OfferResult(const FinishedGame& game);

// The folder of the program's file system the page writes a replay to watch into.
constexpr const char* kWatchFolder = "/world";
// What the page's watch request runs, given the bytes of the file it wrote (at most a replay
// file's limit): empty when it will be watched, else why not (a line for the player).
void SetWatchHandler(std::function<std::string(const std::string& replayBytes)> handler);
// Tells the page a watch ended: empty when it played, else why not.
void WatchEnded(const std::string& reason);

}  // namespace web
}  // namespace platform

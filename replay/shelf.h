// The replays of the ranked games: one file for each of the three places of each difficulty,
// beside the settings-and-ranking file. They follow the ranking: a game that takes a place
// pushes the lower places' replays down one, the one pushed out of the three goes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files.h"
#include "replay/format.h"

namespace replay {

class Shelf {
 public:
  // `prefix` comes before each file's name: a folder ("replays/", made when first needed) or
  // a part of the name ("replay-").
  Shelf(platform::FileStore& files, std::string prefix)
      : files_(files), prefix_(std::move(prefix)) {}

  // The file of a place (1 to 3) of a difficulty (1 to 3), e.g. "replays/2-1.rpl".
  std::string PathOf(int difficulty, int place) const;

  // A finished game: kept when it took a place, the others moving with the ranking. False,
  // with the reason, when a file could not be written; a game that took no place is no fault.
  bool Keep(const Replay& game, std::string& error);

  // The ranking goes back to its defaults: no kept game belongs to it any more. They move
  // aside (AsidePathOf), in place of those an earlier reset set aside, so a mistaken reset
  // loses none; a file that cannot move stays (said on standard error). A shelf with nothing
  // on it leaves the earlier reset's files alone.
  void SetAside();
  // Where a place's replay goes at a reset: "replays/before-reset/2-1.rpl" in a folder,
  // "replay-before-reset-2-1.rpl" for a name prefix.
  std::string AsidePathOf(int difficulty, int place) const;

  // The replay of a place, only when it is the game the ranking shows there (same score): a
  // file out of step with the ranking (an older build's, one the ranking moved past while no
  // replay could be kept) is not offered.
  bool Load(int difficulty, int place, std::int32_t rankedScore, Replay& out, std::string& reason);

 private:
  bool Move(const std::string& from, const std::string& to, std::string& error);
  platform::FileStore& files_;
  std::string prefix_;
};

}  // namespace replay

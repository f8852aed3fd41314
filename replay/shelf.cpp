/*
 * Keeps up to nine encoded replays, one file per difficulty and place, in step with changes to the
 * ranking. A new game is written only after the ones below it are copied down, and a reset copies
 * the files to other names before removing them. Loading checks the decoded game against the
 * ranking's score. Both ways of moving share one copying helper.
 */
#include "replay/shelf.h"

#include <cstdio>

#include "game_facts.h"

namespace replay {

std::string Shelf::PathOf(int difficulty, int place) const {
  return prefix_ + std::to_string(difficulty) + "-" + std::to_string(place) +
         facts::kReplayShelfSuffix;
}

// Copies and leaves `from` in place: Keep overwrites it next, SetAside removes it. A missing
// source empties the target and still counts as success.
bool Shelf::Move(const std::string& from, const std::string& to, std::string& error) {
  std::string bytes, reason;
  if (!files_.Exists(from)) {
    // The game now at `to` kept no replay: the one standing there belongs to another.
    if (!files_.Remove(to)) return error = "cannot remove " + to, false;
    return true;
  }
  if (!ReadReplayFile(files_, from, bytes, reason)) return error = reason, false;
  return WriteReplayFile(files_, to, bytes, error);
}

bool Shelf::Keep(const Replay& game, std::string& error) {
  const int d = game.start.difficulty, rank = game.outcome.rank;
  if (d < 1 || d > 3 || rank < 1 || rank > 3) return true;
  if (!prefix_.empty() && prefix_.back() == '/' &&
      !files_.MakeFolder(prefix_.substr(0, prefix_.size() - 1))) {
    return error = "cannot make the folder " + prefix_, false;
  }
  // From the bottom up, so no file is overwritten before it is copied. For rank 1, place 2 goes to
  // 3, then 1 to 2; for rank 3 nothing moves.
  for (int place = 3; place > rank; --place) {
    if (!Move(PathOf(d, place - 1), PathOf(d, place), error)) return false;
  }
  return WriteReplayFile(files_, PathOf(d, rank), Encode(game), error);
}

std::string Shelf::AsidePathOf(int difficulty, int place) const {
  const bool folder = !prefix_.empty() && prefix_.back() == '/';
  return prefix_ + (folder ? std::string("before-reset/") : facts::kReplayShelfBeforeReset) +
         std::to_string(difficulty) + "-" + std::to_string(place) + facts::kReplayShelfSuffix;
}

void Shelf::SetAside() {
  // A reset with no kept game replaces none: what an earlier one set aside stays.
  bool any = false;
  for (int d = 1; d <= 3; ++d)
    for (int place = 1; place <= 3; ++place) any = any || files_.Exists(PathOf(d, place));
  if (!any) return;
  const bool folder = !prefix_.empty() && prefix_.back() == '/';
  const std::string aside = AsidePathOf(1, 1);
  if (folder && !files_.MakeFolder(aside.substr(0, aside.find_last_of('/')))) {
    // Left where they are: the ranking offers a replay only for the score it shows.
    std::fprintf(stderr, "見極王: replays not set aside: cannot make the folder of %s\n",
                 aside.c_str());
    return;
  }
  for (int d = 1; d <= 3; ++d) {
    for (int place = 1; place <= 3; ++place) {
      std::string error;
      if (Move(PathOf(d, place), AsidePathOf(d, place), error)) {
        files_.Remove(PathOf(d, place));
      } else {
        std::fprintf(stderr, "見極王: replay not set aside: %s\n", error.c_str());
      }
    }
  }
}

bool Shelf::Load(int difficulty, int place, std::int32_t rankedScore, Replay& out,
                 std::string& reason) {
  std::string bytes;
  const std::string path = PathOf(difficulty, place);
  if (!files_.Exists(path)) return reason = "no replay of this place", false;
  if (!ReadReplayFile(files_, path, bytes, reason) || !Decode(bytes, out, reason)) return false;
  // The stored rank need not equal the place, since moving copies the bytes unchanged: a game that
  // ranked first still says 1 in second place. On a mismatch `out` already holds the decoded game.
  if (out.start.difficulty != difficulty || out.outcome.rank < 1 ||
      out.outcome.score != rankedScore) {
    return reason = "the replay is not of the ranked game", false;
  }
  return true;
}

}  // namespace replay

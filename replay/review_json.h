// A game's review as JSON: each stage's pair and how it went, with what the learners' data
// says of each glyph. The tools print it for a verified replay; the page shows it for the
// game just played.
#pragma once

#include <string>
#include <vector>

#include "game/learn_data.h"
#include "game/learn_review.h"
#include "replay/game.h"

namespace replay {

// What the object says of the game before its stages.
struct ReviewHead {
  bool practice = false;
  int difficulty = 0;  // the level, for practice
  int score = 0, stage = 0;
  std::string title;  // UTF-8, left out when empty
};

// One JSON object: the head, the language of the meanings, the languages there are, and per
// stage the pair, found / missed / timed out / left, the milliseconds its grid stood, and for
// each glyph its readings, meanings in `language`, grade and strokes, or what it is when it is
// not a kanji. The attribution last.
std::string ReviewJson(const ReviewHead& head, const std::vector<learn::StageReview>& stages,
                       const learn::Library& library, learn::Language language);
// The same for a verified replay, meanings in English. Only for a result that is ok.
std::string ReviewJson(const VerifyResult& r, const learn::Library& library);

}  // namespace replay

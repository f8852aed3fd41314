// A verified game's review for the tools: each stage's pair and how it went, with what the
// learners' data says of each glyph.
#pragma once

#include <string>

#include "game/learn_data.h"
#include "replay/game.h"

namespace replay {

// One JSON object: the game's outcome and, per stage played, the pair, found / missed /
// timed out / left, the milliseconds its grid stood, and for each glyph its readings and
// English meanings, or what it is when it is not a kanji. Only for a result that is ok.
std::string ReviewJson(const VerifyResult& r, const learn::Library& library);

}  // namespace replay

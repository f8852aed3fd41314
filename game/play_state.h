// The game being played: the armed stage set, where the player stands and the clock.
#pragma once

#include <cstdint>

#include "game/geometry.h"
#include "platform/text.h"

struct PlayState {
  // Stage pairs of the armed game, index stage - 1.
  platform::AnsiString commonGlyph[geometry::kStages];
  platform::AnsiString oddGlyph[geometry::kStages];
  std::int32_t difficulty = 0;  // 1 to 3 once a game was armed
  std::int32_t stage = 0;       // kStages + 1 once all are cleared
  std::int32_t score = 0;
  std::int32_t timeLeft = 0;  // seconds
  std::uint32_t nextSecondTick = 0;
  std::int32_t oddCell = 0;
};

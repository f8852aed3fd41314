// How much a recorded game looks played by a program rather than a person, read from what the
// game consumed (the replay's input records) and the answer times its check measured. The
// service keeps results past a threshold off its public board until someone looks at them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "replay/format.h"

namespace replay {

struct ReviewResult {
  int score = 0;      // 0 for nothing seen; each sign adds its weight
  std::string notes;  // the signs seen, for the administrator
};

ReviewResult Review(const Replay& r, const std::vector<std::uint32_t>& answerMs);

}  // namespace replay

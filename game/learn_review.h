// A played game stage by stage, for a learner: each stage's pair, how it went and how long
// its grid stood.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace learn {

enum class StageResult { kFound, kMissed, kTimedOut, kLeft };

struct StageReview {
  int stage = 0;
  std::string odd, common;  // UTF-8
  StageResult result = StageResult::kFound;
  std::uint32_t ms = 0;  // from the grid appearing to the click, or to the game's end on it
};

// How a game ended (the replay's codes): 1 a wrong cell, 2 the clock, 3 all cleared, 4 back
// to the title.
// `pairs` are the game's 25 (odd, common); `stageAtEnd` the stage as the game ended (26 after
// a clear); `answerMs` each right answer's time; `lastMs` the time the last stage's grid stood
// when it was not answered right.
std::vector<StageReview> ReviewStages(const std::vector<std::pair<std::string, std::string>>& pairs,
                                      int ending, int stageAtEnd,
                                      const std::vector<std::uint32_t>& answerMs,
                                      std::uint32_t lastMs);
const char* ResultName(StageResult r);  // "found", "missed", "timed out", "left"

}  // namespace learn

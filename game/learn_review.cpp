/*
 * Rebuilds a game's course from the stage it ended on: the stages before that one count as
 * answered right, and the ending code decides only the last.
 */
#include "game/learn_review.h"

namespace learn {

std::vector<StageReview> ReviewStages(const std::vector<std::pair<std::string, std::string>>& pairs,
                                      int ending, int stageAtEnd,
                                      const std::vector<std::uint32_t>& answerMs,
                                      std::uint32_t lastMs) {
  std::vector<StageReview> out;
  const int played = static_cast<int>(pairs.size());
  for (int s = 1; s <= played && s <= stageAtEnd; ++s) {
    StageReview r;
    r.stage = s;
    r.odd = pairs[s - 1].first;
    r.common = pairs[s - 1].second;
    if (s < stageAtEnd) {
      r.result = StageResult::kFound;
      // A found stage with no recorded time gets 0.
      r.ms = s - 1 < static_cast<int>(answerMs.size()) ? answerMs[s - 1] : 0;
    } else {
      // Endings 3 and 4 share kLeft, but after a clear stageAtEnd is 26, past the 25 pairs, so
      // this branch is not reached.
      r.result = ending == 1   ? StageResult::kMissed
                 : ending == 2 ? StageResult::kTimedOut
                               : StageResult::kLeft;
      r.ms = lastMs;
    }
    out.push_back(std::move(r));
  }
  return out;
}

const char* ResultName(StageResult r) {
  switch (r) {
    case StageResult::kFound:
      return "found";
    case StageResult::kMissed:
      return "missed";
    case StageResult::kTimedOut:
      return "timed out";
    case StageResult::kLeft:
      break;
  }
  return "left";
}

}  // namespace learn

/*
 * Fills, compares and updates the three places of each difficulty. Reset copies the constant rows
 * in, IsDefault checks the table against a freshly reset one, and Insert moves lower rows down to
 * make room for a score, relying on the places already standing highest first.
 */
#include "menus/ranking_table.h"

using platform::AnsiString;

namespace {

struct DefaultRow {
  const char* nameUtf8;
  std::int32_t score;
  const char* stage;
};

// [difficulty - 1][place]
constexpr DefaultRow kDefaults[3][3] = {
    {{"Gorbo", 1500, "15"}, {"Tenpel", 1000, "10"}, {"Rik", 500, "5"}},
    {{"Pekoto", 1500, "15"}, {"Warabeka", 1000, "10"}, {"Nuppo", 500, "5"}},
    {{"ZAK教官", 1500, "15"}, {"砂男爵", 1000, "10"}, {"Pomu軍曹", 500, "5"}},
};

}  // namespace

void RankingTable::Reset() {
  for (int d = 1; d <= 3; ++d) {
    for (int r = 0; r < 3; ++r) {
      const DefaultRow& row = kDefaults[d - 1][r];
      name[d][r] = platform::Sjis(row.nameUtf8);
      score[d][r] = row.score;
      stage[d][r] = row.stage;
    }
  }
}

bool RankingTable::IsDefault() const {
  RankingTable defaults;
  defaults.Reset();
  for (int d = 1; d <= 3; ++d) {
    for (int r = 0; r < 3; ++r) {
      if (name[d][r] != defaults.name[d][r] || score[d][r] != defaults.score[d][r] ||
          stage[d][r] != defaults.stage[d][r])
        return false;
    }
  }
  return true;
}

int RankingTable::Insert(int d, std::int32_t newScore, const AnsiString& stageText) {
  std::int32_t* S = score[d];
  AnsiString* N = name[d];
  AnsiString* T = stage[d];
  if (newScore > S[0]) {
    // The bottom place is overwritten first; moving place 0 down before place 1 had been copied
    // would lose the old second row.
    S[2] = S[1], S[1] = S[0];
    N[2] = N[1], N[1] = N[0];
    T[2] = T[1], T[1] = T[0];
    S[0] = newScore, T[0] = stageText;
    return 0;
  }
  // With 1500, 1000, 500 a new 1200 lands here and leaves 1500, 1200, 1000.
  if (newScore > S[1]) {
    S[2] = S[1], N[2] = N[1], T[2] = T[1];
    S[1] = newScore, T[1] = stageText;
    return 1;
  }
  if (newScore > S[2]) {
    S[2] = newScore, T[2] = stageText;
    return 2;
  }
  return -1;
}

// The three places of each difficulty's ranking, apart from any form or file.
#pragma once

#include <cstdint>

#include "platform/text.h"

struct RankingTable {
  // [difficulty 1 to 3][place 0 to 2]; difficulty 0 is unused.
  platform::AnsiString name[4][3];
  std::int32_t score[4][3] = {};
  platform::AnsiString stage[4][3];

  // The built-in names and scores.
  void Reset();
  // Whether it holds the built-in names and scores alone.
  bool IsDefault() const;

  // Enters a finished game's score in difficulty d's table and returns the place it took, or
  // -1 when it ranks below all three. Only a strictly greater score passes one in the table,
  // and the lower places move down; the place taken keeps its old name until a name is given.
  int Insert(int d, std::int32_t newScore, const platform::AnsiString& stageText);
};

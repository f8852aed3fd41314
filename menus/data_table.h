// The bytes of "pekoto.dat" and the table they hold, apart from any file or form, so that the
// reader can be tried on any bytes at all.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text.h"

struct DataTable {
  // Indexed as on the form: [difficulty 1 to 3][rank 0 to 2]; difficulty 0 is unused.
  platform::AnsiString name[4][3];
  std::int32_t score[4][3] = {};
  platform::AnsiString stage[4][3];
  std::int32_t music = 1;   // 0 or 1
  bool hasScreen = false;   // line 29 was a whole number
  std::int32_t screen = 0;  // 0 or 1, when hasScreen
};

// False when the bytes hold no table: fewer than 28 lines, or a score or line 28 that is not a
// whole number. Lines end at CR LF, a lone CR or a lone LF; a NUL byte ends the text.
bool ParseDataTable(const std::string& bytes, DataTable& out);

// The 29 lines of the table, each followed by CR LF; line 29 is `screen`.
std::string FormatDataTable(const DataTable& table);

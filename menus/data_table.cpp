/*
 * Converts between the text of the settings-and-ranking file and a DataTable. Parsing splits the
 * text into lines and reads them by position: name, score and stage for each rank and difficulty,
 * then the two settings. Writing walks the same nested loops, so the order must change in both
 * together.
 */
#include "menus/data_table.h"

#include <vector>

using platform::AnsiString;

namespace {

// Blank lines stay as empty strings, because position alone gives a line its meaning.
std::vector<AnsiString> SplitLines(const std::string& text) {
  std::vector<AnsiString> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

// Line i (1-based) as a whole number.
bool NumberAt(const std::vector<AnsiString>& lines, std::size_t i, std::int32_t& out) {
  return i <= lines.size() && platform::TryStrToInt(lines[i - 1], out);
}

}  // namespace

bool ParseDataTable(const std::string& bytes, DataTable& out) {
  const std::vector<AnsiString> lines = SplitLines(bytes.substr(0, bytes.find('\0')));
  if (lines.size() < 28) return false;
  DataTable t;
  for (int r = 0; r < 3; ++r) {
    for (int d = 1; d <= 3; ++d) {
      const std::size_t i = 9 * r + 3 * (d - 1);
      if (!NumberAt(lines, i + 2, t.score[d][r])) return false;
      t.name[d][r] = lines[i];
      t.stage[d][r] = lines[i + 2];
    }
  }
  std::int32_t music = 0;
  if (!NumberAt(lines, 28, music)) return false;
  // Hand-edited values other than 0 and 1 settle here, so that the settings screen, its
  // toggles, the music and the restore at close all read the same setting.
  t.music = music != 0 ? 1 : 0;
  std::int32_t screen = 0;
  t.hasScreen = NumberAt(lines, 29, screen);
  t.screen = t.hasScreen && screen != 0 ? 1 : 0;
  // Assigned only here, so refused bytes leave the caller's table untouched.
  out = t;
  return true;
}

// Text goes out unescaped: a line break inside a name would shift every later line.
std::string FormatDataTable(const DataTable& table) {
  std::string data;
  auto line = [&data](const AnsiString& s) { data += s + "\r\n"; };
  for (int r = 0; r < 3; ++r) {
    for (int d = 1; d <= 3; ++d) {
      line(table.name[d][r]);
      line(platform::IntToStr(table.score[d][r]));
      line(table.stage[d][r]);
    }
  }
  line(platform::IntToStr(table.music));
  line(platform::IntToStr(table.screen));
  return data;
}

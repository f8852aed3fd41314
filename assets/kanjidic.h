// The characters of KANJIDIC2 (EDRDG, CC BY-SA 4.0) the learners' data is made from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kanjidic {

enum Language { kEnglish, kFrench, kSpanish, kPortuguese, kLanguages };

struct Entry {
  std::string literal;  // UTF-8, one character
  std::uint32_t codePoint = 0;
  int grade = 0;    // 1-6 school years, 8 the other general-use kanji, 9-10 name kanji; 0 none
  int strokes = 0;  // the first stroke count given (the others are common miscounts)
  int freq = 0;     // rank among the 2,500 most used in newspapers; 0 when not among them
  std::vector<std::string> on, kun;
  std::vector<std::string> meanings[kLanguages];
};

// The XML text of the whole dictionary; false with a reason when it holds no character.
bool Parse(const std::string& xml, std::vector<Entry>& out, std::string& error);
// The gzip file as Debian's kanjidic-xml installs it.
bool Read(const std::string& gzPath, std::vector<Entry>& out, std::string& error);

}  // namespace kanjidic

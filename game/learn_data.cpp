/*
 * Reads the learners' tab-separated tables of pairs and character facts, and names grades and
 * kinds of character. LoadLibrary reads both files whole, then hands them to ParsePairs and
 * ParseFacts, which share EachLine for the line loop and Split for the fields. A line's fault
 * travels back as a reason; EachLine puts the line number before it and LoadLibrary the file's
 * path.
 */
#include "game/learn_data.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace learn {

namespace {

// Takes plain digits only, no sign or space. The nine-digit cap keeps std::atoi within int; out is
// already written when the range test fails.
bool Number(const std::string& s, int lo, int hi, int& out) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  out = std::atoi(s.c_str());
  return out >= lo && out <= hi;
}

// One character of UTF-8, whole.
bool OneCharacter(const std::string& s) {
  if (s.empty()) return false;
  const unsigned char b = static_cast<unsigned char>(s[0]);
  // The lead byte tells the length; 0 marks a byte that cannot start a character, such as a
  // continuation byte.
  const std::size_t n = b < 0x80             ? 1
                        : (b & 0xE0) == 0xC0 ? 2
                        : (b & 0xF0) == 0xE0 ? 3
                        : (b & 0xF8) == 0xF0 ? 4
                                             : 0;
  if (n == 0 || s.size() != n) return false;
  for (std::size_t i = 1; i < n; ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return false;
  }
  return true;
}

bool ParseLikeness(const std::string& s, int& out) {
  // 0.000 to 1.000, three decimals.
  if (s.size() != 5 || s[1] != '.') return false;
  int whole = 0, part = 0;
  if (!Number(s.substr(0, 1), 0, 1, whole) || !Number(s.substr(2), 0, 999, part)) return false;
  // Thousandths as a whole number: "0.873" gives 873. "1.001" passes both part checks and is
  // stopped by the test below.
  out = whole * 1000 + part;
  return out <= 1000;
}

// Split gives one empty item for an empty string, so an empty field needs its own case to become
// an empty list.
std::vector<std::string> List(const std::string& field) {
  return field.empty() ? std::vector<std::string>{} : Split(field, '|');
}

}  // namespace

std::vector<std::string> Split(const std::string& s, char by) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = s.find(by, from);
    // At the last field, at is npos; the length then exceeds what is left and substr stops at the
    // end. A trailing separator yields a final empty field.
    out.push_back(s.substr(from, at - from));
    if (at == std::string::npos) return out;
    from = at + 1;
  }
}

std::string Join(const std::vector<std::string>& items, const std::string& by) {
  std::string s;
  for (const std::string& item : items) s += (s.empty() ? "" : by) + item;
  return s;
}

bool EachLine(const std::string& text, std::size_t limit, std::string& error,
              const std::function<bool(const std::string& line, std::string& why)>& f) {
  if (text.size() > limit) {
    error = "larger than " + std::to_string(limit) + " bytes";
    return false;
  }
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counted before the skip, so the number in an error matches the line in the file, notes and
    // blank lines included.
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::string why;
    if (!f(line, why)) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
  }
  return true;
}

bool IsLevel(int level) {
  for (int l : kLevels) {
    if (l == level) return true;
  }
  return false;
}

// Grades 9 and 10 share level 9; 0 means the grade has no level.
int LevelOfGrade(int grade) {
  if (grade == 10) return 9;
  return IsLevel(grade) ? grade : 0;
}

const char* GradeNameJapanese(int grade) {
  static const char* const kYears[] = {"1年", "2年", "3年", "4年", "5年", "6年"};
  if (grade >= 1 && grade <= 6) return kYears[grade - 1];
  if (grade == 8) return "常用";
  // Reached with 9 and up, or with the numbers that have no name here, such as 0 and 7.
  return grade >= 9 ? "人名用" : "―";
}

// On a bad line, out keeps the pairs from the lines before it.
bool ParsePairs(const std::string& text, std::vector<Pair>& out, std::string& error) {
  out.clear();
  return EachLine(text, kFileLimit, error, [&](const std::string& line, std::string& why) {
    const std::vector<std::string> f = Split(line, '\t');
    Pair p;
    if (f.size() != 4) {
      why = "not 4 fields";
    } else if (!Number(f[0], 1, 9, p.level) || !IsLevel(p.level)) {
      why = "no such level";
    } else if (!OneCharacter(f[1]) || !OneCharacter(f[2]) || f[1] == f[2]) {
      why = "not two different characters";
    } else if (!ParseLikeness(f[3], p.likeness)) {
      why = "likeness not 0.000 to 1.000";
    } else {
      p.odd = f[1];
      p.common = f[2];
      out.push_back(std::move(p));
      return true;
    }
    return false;
  });
}

bool ParseFacts(const std::string& text, std::map<std::string, Facts>& out, std::string& error) {
  out.clear();
  return EachLine(text, kFileLimit, error, [&](const std::string& line, std::string& why) {
    const std::vector<std::string> f = Split(line, '\t');
    Facts k;
    if (f.size() != 5 + kLanguages) {
      why = "not " + std::to_string(5 + kLanguages) + " fields";
    } else if (!OneCharacter(f[0])) {
      why = "not one character";
    } else if (!Number(f[1], 0, 10, k.grade) || !Number(f[2], 0, 99, k.strokes)) {
      why = "grade or strokes out of range";
    } else {
      k.on = List(f[3]);
      k.kun = List(f[4]);
      for (int l = 0; l < kLanguages; ++l) k.meanings[l] = List(f[5 + l]);
      // A character listed twice keeps its last line's facts.
      out[f[0]] = std::move(k);
      return true;
    }
    return false;
  });
}

std::string LikenessText(int perMille) {
  char text[16];
  // Undoes ParseLikeness: 873 gives "0.873", and 45 keeps its zeros as "0.045".
  std::snprintf(text, sizeof text, "%d.%03d", perMille / 1000, perMille % 1000);
  return text;
}

}  // namespace learn

#include "platform/files.h"

namespace learn {

bool LoadLibrary(platform::FileStore& files, const std::string& folder, Library& out,
                 std::string& error) {
  std::string texts[2];
  const char* names[2] = {kPairsFile, kFactsFile};
  for (int i = 0; i < 2; ++i) {
    bool whole = false;
    const std::string path = folder + names[i];
    // Both texts are in hand before either is parsed, so an unreadable or oversized file leaves
    // out untouched; a parse failure does not.
    if (!files.Read(path, kFileLimit, texts[i], whole)) {
      error = path + ": cannot be read";
      return false;
    }
    if (!whole) {
      error = path + ": larger than " + std::to_string(kFileLimit) + " bytes";
      return false;
    }
  }
  std::string why;
  if (!ParsePairs(texts[0], out.pairs, why)) {
    error = folder + kPairsFile + ": " + why;
    return false;
  }
  if (!ParseFacts(texts[1], out.facts, why)) {
    error = folder + kFactsFile + ": " + why;
    return false;
  }
  return true;
}

// Looks at the first character only. Empty text or one cut short leaves c at 0, which ends as a
// symbol.
Kind KindOf(const std::string& utf8) {
  std::uint32_t c = 0;
  const unsigned char b = utf8.empty() ? 0 : static_cast<unsigned char>(utf8[0]);
  const std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
  if (utf8.size() >= n) {
    // The mask drops the length bits of the lead byte: for three bytes it is 0x0F, so E9 AC BC
    // becomes 9, 0x26C, then 0x9B3C, a kanji.
    c = n == 1 ? b : b & (0x3F >> (n - 1));
    for (std::size_t i = 1; i < n; ++i) c = c << 6 | (static_cast<unsigned char>(utf8[i]) & 0x3F);
  }
  // 0x3005 is the repetition mark 々, outside the ideograph ranges but counted with kanji.
  if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
      (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3FFFF) || c == 0x3005) {
    return Kind::kKanji;
  }
  if (c >= 0x3041 && c <= 0x309F) return Kind::kHiragana;
  if ((c >= 0x30A0 && c <= 0x30FF) || (c >= 0xFF66 && c <= 0xFF9F)) return Kind::kKatakana;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xFF21 && c <= 0xFF3A) ||
      (c >= 0xFF41 && c <= 0xFF5A)) {
    return Kind::kLatin;
  }
  if (c >= 0x0391 && c <= 0x03C9) return Kind::kGreek;
  return Kind::kSymbol;
}

const char* KindName(Kind k) {
  switch (k) {
    case Kind::kKanji:
      return "kanji";
    case Kind::kHiragana:
      return "hiragana";
    case Kind::kKatakana:
      return "katakana";
    case Kind::kLatin:
      return "Latin letter";
    case Kind::kGreek:
      return "Greek letter";
    case Kind::kSymbol:
      break;
  }
  return "symbol";
}

const char* KindNameJapanese(Kind k) {
  switch (k) {
    case Kind::kKanji:
      return "漢字";
    case Kind::kHiragana:
      return "ひらがな";
    case Kind::kKatakana:
      return "カタカナ";
    case Kind::kLatin:
      return "ラテン文字";
    case Kind::kGreek:
      return "ギリシャ文字";
    case Kind::kSymbol:
      break;
  }
  return "記号";
}

}  // namespace learn

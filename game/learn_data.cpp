#include "game/learn_data.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace learn {

namespace {

std::vector<std::string> Split(const std::string& s, char by) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = s.find(by, from);
    out.push_back(s.substr(from, at - from));
    if (at == std::string::npos) return out;
    from = at + 1;
  }
}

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
  out = whole * 1000 + part;
  return out <= 1000;
}

std::vector<std::string> List(const std::string& field) {
  return field.empty() ? std::vector<std::string>{} : Split(field, '|');
}

template <typename F>
bool EachLine(const std::string& text, std::string& error, F f) {
  if (text.size() > kFileLimit) {
    error = "larger than " + std::to_string(kFileLimit) + " bytes";
    return false;
  }
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::string why;
    if (!f(Split(line, '\t'), why)) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
  }
  return true;
}

}  // namespace

bool IsLevel(int level) {
  for (int l : kLevels) {
    if (l == level) return true;
  }
  return false;
}

int LevelOfGrade(int grade) {
  if (grade == 10) return 9;
  return IsLevel(grade) ? grade : 0;
}

bool ParsePairs(const std::string& text, std::vector<Pair>& out, std::string& error) {
  out.clear();
  return EachLine(text, error, [&](const std::vector<std::string>& f, std::string& why) {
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
  return EachLine(text, error, [&](const std::vector<std::string>& f, std::string& why) {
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
      out[f[0]] = std::move(k);
      return true;
    }
    return false;
  });
}

std::string LikenessText(int perMille) {
  char text[16];
  std::snprintf(text, sizeof text, "%d.%03d", perMille / 1000, perMille % 1000);
  return text;
}

}  // namespace learn

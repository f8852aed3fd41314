/*
 * Picks the pairs of a practice game from the library and keeps the practice record as text.
 * PickStages and PracticeRulesText both read a level through LevelPairs, so the games and the text
 * that identifies them rest on the same list in the same order. ParsePracticeRecord reads back
 * what FormatPracticeRecord writes.
 */
#include "game/learn_practice.h"

namespace learn {

namespace {

// Indexed by Language, so both tables must follow the enum's order.
const char* const kLanguageCodes[kLanguages] = {"en", "fr", "es", "pt"};
const char* const kLanguageNames[kLanguages] = {"English", "Français", "Español", "Português"};

// The pointers reach into library.pairs and hold only while that list is left unchanged.
std::vector<const Pair*> LevelPairs(const Library& library, int level) {
  std::vector<const Pair*> out;
  for (const Pair& p : library.pairs) {
    if (p.level == level) out.push_back(&p);
  }
  return out;
}

}  // namespace

const char* LanguageCode(Language l) {
  return kLanguageCodes[l];
}

const char* LanguageName(Language l) {
  return kLanguageNames[l];
}

bool ParsePracticeRecord(const std::string& text, PracticeRecord& out, std::string& error) {
  out = PracticeRecord();
  return EachLine(text, kPracticeFileLimit, error, [&](const std::string& line, std::string& why) {
    const std::size_t eq = line.find('=');
    const std::string key = line.substr(0, eq),
                      value = eq == std::string::npos ? "" : line.substr(eq + 1);
    if (key == "language") {
      for (int l = 0; l < kLanguages; ++l) {
        if (value == kLanguageCodes[l]) return out.language = static_cast<Language>(l), true;
      }
    } else if (key.size() == 6 && key.compare(0, 5, "best.") == 0 && IsLevel(key[5] - '0') &&
               !value.empty() && value.size() <= 7 &&
               value.find_first_not_of("0123456789") == std::string::npos) {
      out.best[key[5] - '0'] = std::stoi(value);
      return true;
    }
    why = "not best.LEVEL=SCORE or language=en|fr|es|pt";
    return false;
  });
}

std::string FormatPracticeRecord(const PracticeRecord& r) {
  std::string text = "# 見極王 practice: best score per level (clock on), language of meanings\n";
  for (int level : kLevels) {
    // A best of 0 is left out, since a fresh record already starts at 0.
    if (r.best[level] > 0)
      text += "best." + std::to_string(level) + "=" + std::to_string(r.best[level]) + "\n";
  }
  return text + "language=" + LanguageCode(r.language) + "\n";
}

std::vector<Pair> PickStages(const Library& library, int level,
                             const std::function<std::uint32_t()>& random) {
  const std::vector<const Pair*> all = LevelPairs(library, level);  // most alike first
  const std::size_t n = all.size();
  std::vector<Pair> out;
  if (n < kPracticeStages) return out;
  for (std::size_t band = 0; band < kPracticeStages; ++band) {
    // Band 0 the least alike: the list's end.
    const std::size_t hi = n - band * n / kPracticeStages;
    // Each band ends where the one before began, so no list entry is drawn twice, and having at
    // least 25 pairs keeps every band non-empty. With 60 pairs, band 0 is entries 58 and 59, and
    // band 2 is entries 53 to 55.
    const std::size_t lo = n - (band + 1) * n / kPracticeStages;
    out.push_back(*all[lo + random() % (hi - lo)]);
  }
  return out;
}

std::string PracticeRulesText(const Library& library, int level) {
  std::string text = "practice " + std::to_string(level) + "\n";
  for (const Pair* p : LevelPairs(library, level)) text += p->odd + p->common + "\n";
  return text;
}

}  // namespace learn

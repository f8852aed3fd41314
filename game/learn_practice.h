// Practice: games of 25 look-alike pairs of one level, and the small file that keeps the best
// score of each level and the language of the meanings, beside pekoto.dat.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/learn_data.h"

namespace learn {

constexpr const char* kPracticeFile = "practice.conf";
constexpr std::size_t kPracticeFileLimit = 4096;
constexpr int kPracticeStages = 25;

struct PracticeRecord {
  std::int32_t best[10] = {};  // by level (1-6, 8, 9), clock on only
  Language language = kEnglish;
};

// `key=value` lines: best.LEVEL=SCORE, language=en|fr|es|pt; # notes. False with the line and
// why for anything else: the file is then kept aside rather than written over.
bool ParsePracticeRecord(const std::string& text, PracticeRecord& out, std::string& error);
std::string FormatPracticeRecord(const PracticeRecord& r);
const char* LanguageCode(Language l);  // "en", as the file and HTML's lang say it
const char* LanguageName(Language l);  // "Français", in the language itself

// The level's list cut into 25 bands by likeness, least alike first; a stage takes one pair
// of its band, `random() % size` within it. Empty when the level has fewer than 25 pairs.
std::vector<Pair> PickStages(const Library& library, int level,
                             const std::function<std::uint32_t()>& random);
// What a practice game of the level is played with, for its replays' identity: a changed
// list makes old replays of the level refused rather than misplayed.
std::string PracticeRulesText(const Library& library, int level);

}  // namespace learn

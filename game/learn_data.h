// The learners' data the build makes from KANJIDIC2 (assets/make_pairs.cpp): look-alike
// pairs per level, and the facts of each kanji. Texts are UTF-8; the files are described in
// docs/learners.md.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace learn {

constexpr const char* kPairsFile = "pairs.tsv";
constexpr const char* kFactsFile = "kanji.tsv";
// KANJIDIC2's licence asks for this wherever its words are shown.
constexpr const char* kAttribution =
    "Readings and meanings: KANJIDIC2, EDRDG (www.edrdg.org), CC BY-SA 4.0";
// The levels in their order: school years 1-6, 8 the other general-use kanji, 9 name kanji.
inline constexpr int kLevels[] = {1, 2, 3, 4, 5, 6, 8, 9};
constexpr std::size_t kFileLimit = 8u << 20;

enum Language { kEnglish, kFrench, kSpanish, kPortuguese, kLanguages };

struct Pair {
  int level = 0;
  std::string odd, common;
  int likeness = 0;  // per mille
};

struct Facts {
  int grade = 0;  // as KANJIDIC2 gives it; 0 for none
  int strokes = 0;
  std::vector<std::string> on, kun;
  std::vector<std::string> meanings[kLanguages];
};

bool IsLevel(int level);
// The learners' files are lines: `f` sees each that is neither empty nor a # note, and may
// refuse it with why; then false, with "line N: why". False as well for a text over `limit`.
bool EachLine(const std::string& text, std::size_t limit, std::string& error,
              const std::function<bool(const std::string& line, std::string& why)>& f);
std::vector<std::string> Split(const std::string& s, char by);
std::string Join(const std::vector<std::string>& items, const std::string& by);
// Level of a grade: 10 (name kanji that vary a general-use one) counts as 9; 0 for none.
int LevelOfGrade(int grade);
// A grade as a learner reads it: 1年 to 6年, 常用, 人名用; ― for none.
const char* GradeNameJapanese(int grade);
// The lines of a level, most alike first, as in the file. False with a reason (line number
// and what is wrong) when the text is not such a list.
bool ParsePairs(const std::string& text, std::vector<Pair>& out, std::string& error);
bool ParseFacts(const std::string& text, std::map<std::string, Facts>& out, std::string& error);
std::string LikenessText(int perMille);  // "0.953"

}  // namespace learn

namespace platform {
class FileStore;
}

namespace learn {

struct Library {
  std::vector<Pair> pairs;
  std::map<std::string, Facts> facts;
  const Facts* FactsOf(const std::string& glyph) const {
    auto it = facts.find(glyph);
    return it == facts.end() ? nullptr : &it->second;
  }
};

// Both files from the game's data folder (ending in '/'); false with the file and why.
bool LoadLibrary(platform::FileStore& files, const std::string& folder, Library& out,
                 std::string& error);

// What a glyph that is not a kanji is, for a learner: its script, or a symbol.
enum class Kind { kKanji, kHiragana, kKatakana, kLatin, kGreek, kSymbol };
Kind KindOf(const std::string& utf8);
const char* KindName(Kind k);          // "kanji", "hiragana", ... (the tools' JSON)
const char* KindNameJapanese(Kind k);  // 漢字, ひらがな, ... (the review scene)

}  // namespace learn

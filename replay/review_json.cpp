/*
 * Turns a checked game into one JSON object for looking back over its stages. The VerifyResult
 * overload at the end has learn::ReviewStages work out the stages from the pairs and times, then
 * hands them to the general overload. That one writes the head, the list of languages and the
 * stages in the order given, with GlyphJson describing both glyphs of each stage from the library.
 * Strings pass through JsonString, while keys and numbers are appended as they are.
 */
#include "replay/review_json.h"

#include "game/learn_practice.h"

namespace replay {

namespace {

// The opening bracket makes the length 1, so a longer j means an item is already in: the first
// gets no comma, and an empty list gives [].
std::string JsonList(const std::vector<std::string>& items) {
  std::string j = "[";
  for (const std::string& s : items) j += (j.size() > 1 ? "," : "") + JsonString(s);
  return j + "]";
}

std::string GlyphJson(const std::string& glyph, const learn::Library& library,
                      learn::Language language) {
  std::string j = "{\"glyph\":" + JsonString(glyph);
  const learn::Kind kind = learn::KindOf(glyph);
  // Only kanji have facts to look up, so other glyphs return early with their kind instead;
  // readers tell the two shapes apart by the kanji field.
  if (kind != learn::Kind::kKanji) {
    return j + ",\"kanji\":false,\"kind\":" + JsonString(learn::KindName(kind)) +
           ",\"kindJapanese\":" + JsonString(learn::KindNameJapanese(kind)) + "}";
  }
  // A kanji the data does not hold keeps its fields, empty.
  static const learn::Facts kNone;
  const learn::Facts* f = library.FactsOf(glyph);
  if (!f) f = &kNone;
  j += ",\"kanji\":true,\"on\":" + JsonList(f->on) + ",\"kun\":" + JsonList(f->kun);
  j += ",\"meanings\":" + JsonList(f->meanings[language]);
  j += ",\"grade\":" + std::to_string(f->grade) +
       ",\"gradeJapanese\":" + JsonString(learn::GradeNameJapanese(f->grade)) +
       ",\"strokes\":" + std::to_string(f->strokes);
  return j + "}";
}

}  // namespace

std::string ReviewJson(const ReviewHead& head, const std::vector<learn::StageReview>& stages,
                       const learn::Library& library, learn::Language language) {
  std::string j = std::string("{\"valid\":true,") +
                  (head.practice ? "\"practice\":true,\"level\":" : "\"difficulty\":") +
                  std::to_string(head.difficulty);
  if (!head.title.empty()) j += ",\"title\":" + JsonString(head.title);
  j += ",\"score\":" + std::to_string(head.score) + ",\"stage\":" + std::to_string(head.stage);
  j += ",\"language\":" + JsonString(learn::LanguageCode(language)) + ",\"languages\":[";
  // The cast needs Language's values to run from 0 to kLanguages - 1 without gaps.
  for (int l = 0; l < learn::kLanguages; ++l) {
    const auto each = static_cast<learn::Language>(l);
    j += std::string(l ? "," : "") + "{\"code\":" + JsonString(learn::LanguageCode(each)) +
         ",\"name\":" + JsonString(learn::LanguageName(each)) + "}";
  }
  j += "],\"stages\":[";
  for (std::size_t i = 0; i < stages.size(); ++i) {
    const learn::StageReview& s = stages[i];
    if (i) j += ",";
    j += "{\"stage\":" + std::to_string(s.stage) +
         ",\"result\":" + JsonString(learn::ResultName(s.result)) +
         ",\"ms\":" + std::to_string(s.ms) + ",\"odd\":" + GlyphJson(s.odd, library, language) +
         ",\"common\":" + GlyphJson(s.common, library, language) + "}";
  }
  j += "],\"attribution\":" + JsonString(learn::kAttribution);
  return j + "}";
}

// Writes valid as true without consulting r.ok, so callers must check that first.
std::string ReviewJson(const VerifyResult& r, const learn::Library& library) {
  const Outcome& o = r.outcome;
  const auto stages =
      learn::ReviewStages(r.stagePairs, static_cast<int>(o.ending), o.stage, r.answerMs, r.lastMs);
  return ReviewJson({r.practice, r.difficulty, o.score, o.stage, ""}, stages, library,
                    learn::kEnglish);
}

}  // namespace replay

#include "replay/review_json.h"

#include "game/learn_review.h"

namespace replay {

namespace {

std::string JsonList(const std::vector<std::string>& items) {
  std::string j = "[";
  for (const std::string& s : items) j += (j.size() > 1 ? "," : "") + JsonString(s);
  return j + "]";
}

std::string GlyphJson(const std::string& glyph, const learn::Library& library) {
  std::string j = "{\"glyph\":" + JsonString(glyph);
  const learn::Kind kind = learn::KindOf(glyph);
  if (kind != learn::Kind::kKanji) {
    return j + ",\"kanji\":false,\"kind\":" + JsonString(learn::KindName(kind)) + "}";
  }
  static const learn::Facts kNone;
  const learn::Facts* f = library.FactsOf(glyph);
  if (!f) f = &kNone;
  j += ",\"kanji\":true,\"on\":" + JsonList(f->on) + ",\"kun\":" + JsonList(f->kun);
  j += ",\"meanings\":" + JsonList(f->meanings[learn::kEnglish]);
  j += ",\"grade\":" + std::to_string(f->grade) + ",\"strokes\":" + std::to_string(f->strokes);
  return j + "}";
}

}  // namespace

std::string ReviewJson(const VerifyResult& r, const learn::Library& library) {
  const Outcome& o = r.outcome;
  std::string j = std::string("{\"valid\":true,") +
                  (r.practice ? "\"practice\":true,\"level\":" : "\"difficulty\":") +
                  std::to_string(r.difficulty);
  j += ",\"score\":" + std::to_string(o.score) + ",\"stage\":" + std::to_string(o.stage);
  j += ",\"stages\":[";
  const auto stages =
      learn::ReviewStages(r.stagePairs, static_cast<int>(o.ending), o.stage, r.answerMs, r.lastMs);
  for (std::size_t i = 0; i < stages.size(); ++i) {
    const learn::StageReview& s = stages[i];
    if (i) j += ",";
    j += "{\"stage\":" + std::to_string(s.stage) +
         ",\"result\":" + JsonString(learn::ResultName(s.result)) +
         ",\"ms\":" + std::to_string(s.ms) + ",\"odd\":" + GlyphJson(s.odd, library) +
         ",\"common\":" + GlyphJson(s.common, library) + "}";
  }
  j += "],\"attribution\":" + JsonString(learn::kAttribution);
  return j + "}";
}

}  // namespace replay

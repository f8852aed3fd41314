// The review of the last game, a scene of our own: each stage's pair, found or missed and the
// seconds its grid stood; the chosen pair large side by side, the pixels where they differ in
// red, and what KANJIDIC2 says of each glyph in the chosen language, with its attribution.
// The game's path asks nothing more of the platform for it: the times are the ticks the
// frame loop read anyway.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/Unit1.h"
#include "game/learn_data.h"
#include "game/learn_drill.h"
#include "game/learn_practice.h"
#include "game/learn_review.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/fonts.h"

using namespace platform;

namespace {

// Row i stands at 30 + 16 * i, so the 25th row is at 414, just above the export note at 422.
constexpr int kListTop = 30, kListStep = 16;
constexpr int kBigPoints = 90;
// The two columns start 204 pixels apart, which leaves room for the 190 pixel wide facts under
// each glyph.
constexpr int kOddX = 226, kCommonX = 430, kBigY = 40;
constexpr int kSmallPixels = 13;

// A stage that was left shares the dash with any value outside the enumeration.
const char* ResultMark(learn::StageResult r) {
  switch (r) {
    case learn::StageResult::kFound:
      return "○";
    case learn::StageResult::kMissed:
      return "×";
    case learn::StageResult::kTimedOut:
      return "時間切れ";
    case learn::StageResult::kLeft:
      break;
  }
  return "－";
}

// UTF-8 text drawn as it is: meanings hold letters code page 932 has not.
void Say(TBitmap& b, int x, int y, const std::string& utf8, TColor color = clWhite) {
  Os().Fonts().Draw(b, x, y, false, kSmallPixels, color, utf8);
}

// Words wrapped to the width, at most `lines` lines; the last one cut short with "…".
std::vector<std::string> Wrap(const std::string& text, int width, int lines) {
  std::vector<std::string> out;
  std::string line, word;
  FontEngine& fonts = Os().Fonts();
  auto fits = [&](const std::string& s) {
    return fonts.TextWidth(false, kSmallPixels, s) <= width;
  };
  std::size_t i = 0;
  // Runs while i equals the size too, so the last word is handled; the step past it to size + 1
  // ends the loop. Empty text takes one pass and gives no lines.
  while (i <= text.size()) {
    const std::size_t space = std::min(text.find(' ', i), text.size());
    word = text.substr(i, space - i);
    i = space + 1;
    const std::string joined = line.empty() ? word : line + " " + word;
    // The first word of a line is taken even when it is too wide. Words are not split, and no
    // empty line is pushed ahead of a long one.
    if (fits(joined) || line.empty()) {
      line = joined;
    } else {
      out.push_back(line);
      line = word;
    }
  }
  if (!line.empty()) out.push_back(line);
  // Needs lines to be at least 1, since the mark is added to the last line kept.
  if (static_cast<int>(out.size()) > lines) {
    out.resize(static_cast<std::size_t>(lines));
    out.back() += "…";
  }
  return out;
}

// The glyph in white at 90 points, as coverage: black background, text at (4, 4).
std::vector<std::uint8_t> BigCoverage(const AnsiString& glyph) {
  // Both glyphs of a pair are drawn at the same place in boxes of the same size, which is what
  // lets PaintMarkedPair compare them pixel by pixel.
  TBitmap b;
  b.SetWidth(kMarkedBox);
  b.SetHeight(kMarkedBox);
  b.Canvas().Brush.Style = bsSolid;
  b.Canvas().Brush.Color = clBlack;
  b.Canvas().FillRect({0, 0, kMarkedBox, kMarkedBox});
  b.Canvas().Brush.Style = bsClear;
  b.Canvas().Font.Color = clWhite;
  b.Canvas().Font.Size = kBigPoints;
  b.Canvas().TextOut(4, 4, glyph);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(kMarkedBox) * kMarkedBox, 0);
  const std::uint32_t* p = b.Pixels();
  // White on black makes the low byte serve as the coverage, 0 for background and 255 for full
  // ink. Without pixels the result stays all zero and nothing is painted.
  for (std::size_t i = 0; p && i < out.size(); ++i) out[i] = p[i] & 0xFF;
  return out;
}

}  // namespace

// Called on each Play frame before the grid is drawn. It keeps two ticks per stage, the first
// frame that showed it and the latest one, from which KeepReview works out the time taken.
void TForm1::NoteReviewFrame() {
  const int s = play.stage;
  // The stage is used as an index below, so the number past the last stage must not get through.
  if (s < 1 || s > geometry::kStages) return;
  // Any other frame between two Play frames: a new game (one stopped by an error has no end).
  if (review.lastPlayFrame + 1 != review.frames) review.stageSeen = 0;
  review.lastPlayFrame = review.frames;
  // Only the first frame of a stage sets shownAt; the later ones move lastFrameAt alone.
  if (s != review.stageSeen) {
    review.stageSeen = s;
    review.shownAt[s] = review.frameTick;
  }
  review.lastFrameAt[s] = review.frameTick;
}

// Turns the finished game into the list the review shows and feeds the same list to the drill. It
// reads the glyphs, stage and time left from play, so it must run before another game changes
// them.
void TForm1::KeepReview() {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (int s = 0; s < geometry::kStages; ++s) {
    pairs.emplace_back(ToUtf8(play.oddGlyph[s]), ToUtf8(play.commonGlyph[s]));
  }
  // The click came during the last frame's wait: half a frame after it, within half a frame.
  auto took = [this](int s) {
    return review.lastFrameAt[s] - review.shownAt[s] + geometry::kFrameMs / 2;
  };
  std::vector<std::uint32_t> answers;
  // Every stage before the current one was answered: a game that ends on stage 5 gives four times
  // here, and its fifth goes into last. After a full game the bound stops at the final stage.
  for (int s = 1; s < play.stage && s <= geometry::kStages; ++s) answers.push_back(took(s));
  // 3 is all stages found, 2 the time run out, 1 any other end. The full game is tested first, so
  // it counts as complete whatever time is left.
  const int ending = play.stage == geometry::kStages + 1 ? 3 : play.timeLeft <= 0 ? 2 : 1;
  // After a full game there is no unanswered stage, and took would read ticks that NoteReviewFrame
  // does not write.
  const std::uint32_t last = play.stage <= geometry::kStages ? took(play.stage) : 0;
  reviewStages = std::make_shared<std::vector<learn::StageReview>>(
      learn::ReviewStages(pairs, ending, play.stage, answers, last));
  // Makes the next Play frame count as the first of its stage, even if the new game starts on the
  // same stage number.
  review.stageSeen = 0;
  review.selected = 0;
  reviewNote.clear();
  // Missed and slow pairs go to the drill list at once: a close after the ranking keeps them.
  LoadDrill();
  const bool practiced = InPracticeGame();
  // The flag goes in beside the number because the two ranges overlap: practice level 2 and
  // ranking difficulty 2 would otherwise look the same.
  learn::DrillGame(*drill, learn::TimesKey(practiced, practiced ? practice.level : play.difficulty),
                   *reviewStages);
  SaveDrill();
}

// Makes drill non-null for its callers and reads the file the first time. A refused file leaves an
// empty list, not the part read before the error, while drillDamaged makes the next save put the
// old file aside first.
void TForm1::LoadDrill() {
  if (!drill) drill = std::make_shared<learn::Drill>();
  if (LoadLearnerFile(learn::kDrillFile, learn::kDrillFileLimit, drillRead, drillDamaged,
                      [&](const std::string& bytes, std::string& error) {
                        return learn::ParseDrill(bytes, *drill, error);
                      })) {
    *drill = learn::Drill();
  }
}

// Needs LoadDrill to have run, since the list is dereferenced here.
void TForm1::SaveDrill() {
  if (!writesLearnerFiles) return;
  SaveLearnerFile(learn::kDrillFile, learn::kDrillFileLimit, drillDamaged,
                  learn::FormatDrill(*drill));
}

// Writes either the whole drill list or the pairs of the last game, replacing the earlier export
// of that kind. Success or failure is told through reviewNote, which DrawReview shows.
void TForm1::ExportCards(bool drillList) {
  const learn::Library* library = PracticeLibrary();
  if (!library) return;
  std::vector<std::pair<std::string, std::string>> pairs;
  if (drillList) {
    LoadDrill();
    for (const learn::DrillCard& c : drill->cards) pairs.emplace_back(c.odd, c.common);
  } else if (reviewStages) {
    for (const learn::StageReview& s : *reviewStages) pairs.emplace_back(s.odd, s.common);
  }
  // English stands in until a practice record has been loaded with the player's choice.
  const learn::Language language = practiceRecord ? practiceRecord->language : learn::kEnglish;
  const std::string name = drillList ? "drill-cards.tsv" : "review-cards.tsv";
  std::string replaced, error;
  if (Files().Replace(name, learn::CardFile(learn::CardRows(pairs, *library, language)), replaced,
                      error)) {
    reviewNote = std::to_string(pairs.size()) + "組を書き出しました: " + Files().FullPath(name);
  } else {
    reviewNote = "書き出せません: " + error;
  }
}

// E and D export while the review is open; R opens it from the title or from a page that follows a
// game, provided there is a game to show.
bool TForm1::ReviewKey(Key k) {
  if (scene == Scene::Review && (k == Key::E || k == Key::D)) {
    ExportCards(k == Key::D);
    return true;
  }
  if (k != Key::R || !reviewStages || reviewStages->empty()) return false;
  // The range test relies on the three game ranking scenes standing next to each other in the
  // enumeration, Easy first and Hard last.
  const bool after = scene == Scene::Title || scene == Scene::PracticeEnd ||
                     (scene >= Scene::GameRankingEasy && scene <= Scene::GameRankingHard);
  if (!after) return false;
  // Must be noted before EnterReview changes the scene, as it is where Act and Back return to.
  review.from = scene;
  EnterReview();
  return true;
}

// Loads the library and the record before the first draw. The library may be missing, which
// DrawReview allows for, but ReviewCommand needs the record.
void TForm1::EnterReview() {
  PracticeLibrary();
  LoadPracticeRecord();
  // Keeps the choice inside the list. The list must not be empty, or this would give -1; ReviewKey
  // checks that first.
  review.selected = std::min<int>(review.selected, static_cast<int>(reviewStages->size()) - 1);
  scene = Scene::Review;
}

// Moves the selection with wrapping at both ends: Up from the first stage goes to the last, and
// Down from the last to the first.
void TForm1::ReviewCommand(NavCommand c) {
  const int last = reviewStages ? static_cast<int>(reviewStages->size()) - 1 : 0;
  switch (c) {
    case NavCommand::Up:
      review.selected = review.selected > 0 ? review.selected - 1 : last;
      break;
    case NavCommand::Down:
      review.selected = review.selected < last ? review.selected + 1 : 0;
      break;
    case NavCommand::First:
    case NavCommand::Top:
      review.selected = 0;
      break;
    case NavCommand::Last:
    case NavCommand::Bottom:
      review.selected = last;
      break;
    case NavCommand::Left:
    case NavCommand::Right: {
      const int n = learn::kLanguages;
      // Left adds n - 1 in place of subtracting 1, so the sum stays non-negative: from language 0
      // it gives n - 1, the last one.
      const int l = (practiceRecord->language + (c == NavCommand::Left ? n - 1 : 1)) % n;
      practiceRecord->language = static_cast<learn::Language>(l);
      // The language is kept in the same file as the best scores, so the choice is written at
      // once.
      SavePracticeRecord();
      break;
    }
    case NavCommand::Act:
    case NavCommand::Back:
      scene = review.from;
      break;
  }
}

// Paints each glyph with the ink that it has and the other lacks in red. The two calls of paint
// swap the coverages, so a stroke missing from one picture shows up red in the other.
void PaintMarkedPair(TCanvas& c, int oddLeft, int commonLeft, int top, const std::string& odd,
                     const std::string& common) {
  const std::vector<std::uint8_t> a = BigCoverage(Sjis(odd)), b = BigCoverage(Sjis(common));
  const TColor grey = clGray;
  auto paint = [&](int left, const std::vector<std::uint8_t>& ink,
                   const std::vector<std::uint8_t>& other) {
    for (int y = 0; y < kMarkedBox; ++y) {
      for (int x = 0; x < kMarkedBox; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * kMarkedBox + x;
        const int v = ink[i];
        // Pixels without ink are left as they are, so the background shows through.
        if (v == 0) continue;
        // The difference is signed, so only extra ink here counts. Coverage 200 against 50 differs
        // by 150 and turns red; 200 against 120 differs by 80 and stays white, which keeps small
        // differences in edge smoothing unmarked.
        const bool differs = v - other[i] > 96;
        const TColor to = differs ? clRed : clWhite;
        // Blends by coverage, with 127 added to round to the nearest: from 100 into 200 at
        // coverage 51 gives 120. The blend starts from clGray, so the edges look right on a field
        // of that colour.
        auto mix = [v](int from, int into) {
          return static_cast<std::uint8_t>((into * v + from * (255 - v) + 127) / 255);
        };
        c.SetPixel(left + x, top + y, {mix(grey.r, to.r), mix(grey.g, to.g), mix(grey.b, to.b)});
      }
    }
  };
  paint(oddLeft, a, b);
  paint(commonLeft, b, a);
}

void TForm1::DrawReview() {
  ClearPlayField();
  TCanvas& c = backBuffer->Canvas();
  c.Font.Color = clAqua;
  c.Font.Size = 16;
  c.TextOut(5, 4, Sjis("振り返り"));
  // With no game to show, the heading stands alone; the code below needs a chosen stage.
  if (!reviewStages || reviewStages->empty()) return;
  const std::vector<learn::StageReview>& stages = *reviewStages;
  c.Font.Size = 10;
  for (std::size_t i = 0; i < stages.size(); ++i) {
    const learn::StageReview& s = stages[i];
    const int y = kListTop + kListStep * static_cast<int>(i);
    c.Font.Color = static_cast<int>(i) == review.selected ? clYellow : clWhite;
    char seconds[16];
    // Tenths are cut, not rounded: 12345 ms reads as 12.3.
    std::snprintf(seconds, sizeof seconds, "%u.%u秒", s.ms / 1000, s.ms % 1000 / 100);
    c.TextOut(5, y, IntToStr(s.stage));
    c.TextOut(28, y, Sjis(s.odd + " " + s.common));
    c.TextOut(78, y, Sjis(ResultMark(s.result)));
    c.TextOut(150, y, Sjis(seconds));
  }

  // EnterReview and ReviewCommand keep selected within the list, so it is used as an index
  // unchecked.
  const learn::StageReview& chosen = stages[static_cast<std::size_t>(review.selected)];
  PaintMarkedPair(c, kOddX, kCommonX, kBigY, chosen.odd, chosen.common);
  c.Font.Color = clWhite;
  c.Font.Size = 10;
  c.TextOut(kOddX, kBigY - 16, Sjis("見つける字"));
  c.TextOut(kCommonX, kBigY - 16, Sjis("並んだ字"));

  const learn::Library* library = PracticeLibrary();
  const learn::Language language = practiceRecord ? practiceRecord->language : learn::kEnglish;
  // Writes the text under one glyph, moving y down as it goes. The line limits of 2, 2 and 6 keep
  // the dictionary block within 180 pixels, whatever the entry holds.
  auto facts = [&](int left, const std::string& glyph) {
    int y = kBigY + kMarkedBox + 8;
    const learn::Kind kind = learn::KindOf(glyph);
    if (kind != learn::Kind::kKanji) {
      Say(*backBuffer, left, y,
          std::string(learn::KindNameJapanese(kind)) + "（漢字ではありません）");
      return;
    }
    // A missing library and a kanji without an entry end in the same line of text.
    const learn::Facts* f = library ? library->FactsOf(glyph) : nullptr;
    if (!f) {
      Say(*backBuffer, left, y, "漢字（辞書にありません）");
      return;
    }
    const int width = 190;
    for (const std::string& line : Wrap("音: " + learn::Join(f->on, "、"), width, 2))
      Say(*backBuffer, left, y, line), y += 16;
    for (const std::string& line : Wrap("訓: " + learn::Join(f->kun, "、"), width, 2))
      Say(*backBuffer, left, y, line), y += 16;
    Say(*backBuffer, left, y,
        std::string("学年: ") + learn::GradeNameJapanese(f->grade) +
            "　画数: " + std::to_string(f->strokes));
    y += 20;
    // The meanings follow the chosen language; the readings, grade and stroke count above do not
    // change with it.
    for (const std::string& line : Wrap(learn::Join(f->meanings[language], "; "), width, 6))
      Say(*backBuffer, left, y, line, clYellow), y += 16;
  };
  facts(kOddX, chosen.odd);
  facts(kCommonX, chosen.common);

  if (!reviewNote.empty()) Say(*backBuffer, 5, 422, reviewNote, clYellow);
  Say(*backBuffer, 5, 440, learn::kAttribution, clAqua);
  Say(*backBuffer, 5, 458,
      std::string("↑↓ ステージ　←→ 言語 (") + learn::LanguageName(language) +
          ")　E この回を書き出す　D 苦手を書き出す　Esc 戻る");
}

// The day's set: 25 pairs the same for every player on a day of Japan's clock, played as a
// practice game of "level" 10 with the game's own clock and scoring. Its first game on its own
// day goes to daily.tsv for the streak; past days are played from the archive and kept nowhere.
#include <cstdio>
#include <memory>

#include "app/Unit1.h"
#include "game/learn_daily.h"
#include "game/learn_review.h"
#include "platform/backend.h"
#include "platform/files.h"

using namespace platform;

namespace {

// Pads with leading zeros to seven characters, so 1234 gives "0001234"; a longer score is left
// whole.
AnsiString Score7(std::int32_t score) {
  AnsiString text = IntToStr(score);
  while (text.size() <= 6) text.insert(0, "0");
  return text;
}

TColor MarkColour(const learn::StageReview& s) {
  // The marks are compared as strings, and one that matches none of the three comes out red.
  const std::string mark = learn::MarkOf(s);
  if (mark == "🟩") return clLime;
  if (mark == "🟨") return clYellow;
  if (mark == "🟧") return TColor{255, 128, 0};
  return clRed;
}

}  // namespace

// Can be called repeatedly: daily.recordRead limits the reading to once, and later calls keep the
// record in memory. Afterwards dailyRecord is non-null, which EndDaily relies on.
void TForm1::LoadDailyRecord() {
  if (!dailyRecord) dailyRecord = std::make_shared<learn::DailyRecord>();
  if (LoadLearnerFile(learn::kDailyFile, learn::kDailyFileLimit, daily.recordRead,
                      daily.recordDamaged, [&](const std::string& bytes, std::string& error) {
                        // Parsing writes straight into the live record, so a refusal below resets
                        // it to empty and nothing of a rejected file remains.
                        return learn::ParseDailyRecord(bytes, *dailyRecord, error);
                      })) {
    *dailyRecord = learn::DailyRecord();
  }
}

void TForm1::EnterDaily() {
  EnterPractice();
  LoadDailyRecord();
  // Before day #1 the clock is wrong; day #1 is then the only one there is.
  const std::int32_t today = learn::DayAt(CalendarSeconds());
  daily.today = today > 0 ? today : 1;
  // Set after EnterPractice, so the day's level and running clock have the last word over the
  // practice menu's state.
  practice.level = learn::kDailyLevel;
  practice.clockOff = false;
  // daily.today must be set by now, because ChooseDay clamps against it.
  ChooseDay(daily.today);
}

// Keeps the day within 1 to today: with today at 12, 0 becomes 1 and 13 becomes 12, so no future
// set can be opened.
void TForm1::ChooseDay(std::int32_t day) {
  practice.day = day < 1 ? 1 : day > daily.today ? daily.today : day;
}

bool TForm1::DailyKey(Key k) {
  if (scene == Scene::Title && k == Key::D) {
    EnterDaily();
    return true;
  }
  // After the game, off its recording: the share text to the clipboard.
  if (scene == Scene::PracticeEnd && practice.level == learn::kDailyLevel && k == Key::C &&
      !daily.share.empty()) {
    daily.note = Os().SetClipboardText(daily.share) ? "結果をコピーしました" : "コピーできません";
    return true;
  }
  return false;
}

// Turns false once EndDaily has stored today's result, so ask before that. "Today" is the day read
// in EnterDaily, even if midnight passes during the game.
bool TForm1::FirstPlayOfToday() const {
  return practice.level == learn::kDailyLevel && practice.day == daily.today &&
         !(dailyRecord && learn::ResultOf(*dailyRecord, daily.today));
}

void TForm1::EndDaily() {
  const bool archive = practice.day != daily.today;
  // play.stage is the stage the game ended in: ending in stage 7 means 6 cleared.
  const int cleared = play.stage > geometry::kStages ? geometry::kStages : play.stage - 1;
  const std::vector<learn::StageReview> none;
  // Built before the early return below, so a watched replay gets its share text too.
  daily.share = learn::ShareText(practice.day, cleared, play.score,
                                 reviewStages ? *reviewStages : none, archive);
  daily.note.clear();
  daily.kept = false;
  if (!writesLearnerFiles) return;
  // The stored days must be in memory before the new one is added, since the save replaces the
  // whole file.
  LoadDailyRecord();
  daily.kept =
      learn::KeepDayResult(*dailyRecord, {practice.day, play.stage, play.score}, daily.today);
  if (!daily.kept) return;
  SaveLearnerFile(learn::kDailyFile, learn::kDailyFileLimit, daily.recordDamaged,
                  learn::FormatDailyRecord(*dailyRecord));
}

// Callers rely on the state left here: clear brush, white 20-point font.
TCanvas& TForm1::DrawDailyHeading() {
  TCanvas& c = backBuffer->Canvas();
  c.Brush.Style = bsClear;
  c.Font.Color = clAqua;
  c.Font.Size = 45;
  c.TextOut(20, 10, Sjis("毎日 #") + IntToStr(practice.day));
  c.Font.Color = clWhite;
  c.Font.Size = 20;
  return c;
}

void TForm1::DrawDaily() {
  TCanvas& c = DrawDailyHeading();
  const bool archive = practice.day != daily.today;
  c.TextOut(60, 120,
            Sjis(learn::DateOfDay(practice.day) + (archive ? "　過去問（記録しません）" : "")));
  const learn::DayResult* done =
      dailyRecord ? learn::ResultOf(*dailyRecord, practice.day) : nullptr;
  if (done) {
    const AnsiString stage =
        done->stage > geometry::kStages ? AnsiString("ALL") : IntToStr(done->stage);
    c.TextOut(60, 170, "SCORE : " + Score7(done->score) + "  STAGE : " + stage);
  }
  // Both streaks belong to the player, not to the chosen day, so browsing the archive leaves them
  // unchanged.
  if (dailyRecord) {
    c.TextOut(60, 220,
              Sjis("連続 : ") + IntToStr(learn::CurrentStreak(*dailyRecord, daily.today)) +
                  Sjis("日　最高 : ") + IntToStr(learn::BestStreak(*dailyRecord)) + Sjis("日"));
  }
  c.Font.Size = 12;
  if (!practice.note.empty()) c.TextOut(20, 428, Sjis(practice.note));
  c.TextOut(20, 452, Sjis("↑↓ 日　←→ レベル　Enter はじめる　Esc 戻る"));
}

void TForm1::DrawDailyEnd() {
  TCanvas& c = DrawDailyHeading();
  c.TextOut(60, 120, "SCORE : " + Score7(play.score));
  // Taken from the game just played, not the record, so an archive game or second play shows its
  // own result.
  const AnsiString stage =
      play.stage == geometry::kStages + 1 ? AnsiString("ALL") : IntToStr(play.stage);
  c.TextOut(60, 170, "STAGE : " + stage);
  // The share text's marks, as squares: five a row.
  if (reviewStages) {
    for (std::size_t i = 0; i < reviewStages->size(); ++i) {
      // Squares of 22 pixels on a 26-pixel pitch: i = 7 is column 2, row 1, at (112, 246).
      const int x = 60 + static_cast<int>(i % 5) * 26, y = 220 + static_cast<int>(i / 5) * 26;
      c.Brush.Style = bsSolid;
      c.Brush.Color = MarkColour((*reviewStages)[i]);
      c.FillRect({x, y, x + 22, y + 22});
    }
    // Without this the texts below would be drawn on a background in the last square's colour.
    c.Brush.Style = bsClear;
  }
  c.Font.Size = 12;
  const bool archive = practice.day != daily.today;
  // The archive is tested first, because daily.kept is false there as well.
  c.TextOut(260, 230,
            Sjis(archive      ? "過去問（記録しません）"
                 : daily.kept ? "今日の記録にしました"
                              : "今日は記録済みです"));
  if (dailyRecord && !archive) {
    c.TextOut(
        260, 260,
        Sjis("連続 : ") + IntToStr(learn::CurrentStreak(*dailyRecord, daily.today)) + Sjis("日"));
  }
  if (!daily.note.empty()) c.TextOut(20, 428, Sjis(daily.note));
  c.TextOut(20, 452, Sjis("C 結果をコピー　Enter 戻る　Esc 戻る"));
}

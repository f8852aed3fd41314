// Practice: a scene of our own where the player picks a level of look-alike pairs and plays
// 25 of them, the more alike the later, with the game's own doors, grid, clock, sounds and
// scoring (or with the clock held). The ranking and pekoto.dat never see these games; the best
// score of each level goes to a small file of its own.
#include <cstdio>
#include <memory>

#include "app/Unit1.h"
#include "game/learn_daily.h"
#include "game/learn_data.h"
#include "game/learn_drill.h"
#include "game/learn_practice.h"
#include "platform/files.h"

using namespace platform;

namespace {

// The levels in the menu's order; 0 is 苦手, the drill list's pairs.
constexpr int kMenuLevels[] = {1, 2, 3, 4, 5, 6, 8, 9, 0, learn::kDailyLevel};

// Steps through kMenuLevels and wraps at both ends. Adding n before the remainder keeps a step of
// -1 from going negative: from index 0, (0 - 1 + 10) % 10 is 9, the daily level. The step must not
// go below -n.
int NextLevel(int level, int step) {
  constexpr int n = static_cast<int>(std::size(kMenuLevels));
  // A level that is not in the menu ends the search at n, so a step of 1 lands on index 1 and a
  // step of -1 on the last entry.
  int at = 0;
  while (at < n && kMenuLevels[at] != level) ++at;
  return kMenuLevels[(at + step + n) % n];
}

// Pads with zeros on the left to seven characters, so 1234 becomes 0001234. A longer number is
// left whole.
AnsiString Score7(std::int32_t score) {
  AnsiString text = IntToStr(score);
  while (text.size() <= 6) text.insert(0, "0");
  return text;
}

}  // namespace

// The index is the level itself, not its place in the menu. Entry 7 is empty because the menu has
// no level 7, and a level outside 0 to 10 gives an empty text instead of reading past the table.
const char* PracticeLevelName(int level) {
  static const char* const kNames[11] = {"苦手", "1年", "2年",  "3年",    "4年", "5年",
                                         "6年",  "",    "常用", "人名用", "毎日"};
  return level >= 0 && level <= 10 ? kNames[level] : "";
}

// Loads the library on first use and keeps it for later calls. Callers must be ready for null.
const learn::Library* TForm1::PracticeLibrary() {
  if (practiceLibrary) return practiceLibrary.get();
  // A failed load is remembered by its message, so the drawing code, which asks again on each
  // frame, does not read the files or print the error every time.
  if (!practiceLibraryError.empty()) return nullptr;
  // In the page the files follow the first frame: wait for them here, where first needed.
  if (LateFiles* late = Late()) {
    for (const char* name : {learn::kPairsFile, learn::kFactsFile}) {
      if (late->Pending(baseDir + name)) late->Await(baseDir + name);
    }
  }
  // Filled in a local object first: practiceLibrary is set after a complete load, so a half-read
  // library cannot be returned by a later call.
  auto library = std::make_shared<learn::Library>();
  std::string error;
  if (!learn::LoadLibrary(Files(), baseDir, *library, error)) {
    practiceLibraryError = error;
    std::fprintf(stderr, "見極王: %s\n", error.c_str());
    return nullptr;
  }
  practiceLibrary = std::move(library);
  return practiceLibrary.get();
}

// The day matters for the daily level alone; the other levels are described by the library and the
// level.
std::string TForm1::PracticeIdentityText(int level, std::int32_t day) {
  const learn::Library* library = PracticeLibrary();
  if (!library) return "practice missing\n";
  return level == learn::kDailyLevel ? learn::DailyRulesText(*library, day)
                                     : learn::PracticeRulesText(*library, level);
}

// Returns true when the key has been used. DailyKey gets the key first, so what it takes does not
// reach the tests below it.
bool TForm1::PracticeKey(Key k) {
  if (DailyKey(k)) return true;
  if (scene == Scene::Title && k == Key::L) {
    EnterPractice();
    return true;
  }
  // The daily level has no clock switch, so C falls through to false there.
  if (scene == Scene::Practice && k == Key::C && practice.level != learn::kDailyLevel) {
    practice.clockOff = !practice.clockOff;
    return true;
  }
  return false;
}

// The record object is created before the read because the parser fills it in place. With no file
// it stays as constructed, and practiceRecord is non-null after this call, which ReviewCommand
// relies on.
void TForm1::LoadPracticeRecord() {
  if (!practiceRecord) practiceRecord = std::make_shared<learn::PracticeRecord>();
  // A damaged one keeps what was read before the line refused.
  LoadLearnerFile(learn::kPracticeFile, learn::kPracticeFileLimit, practice.recordRead,
                  practice.recordDamaged, [&](const std::string& bytes, std::string& error) {
                    return learn::ParsePracticeRecord(bytes, *practiceRecord, error);
                  });
}

// Reads a learner file once, whatever the outcome. True means one thing: the file was read and its
// parser refused it. An absent file, a good one and one already read all give false.
bool TForm1::LoadLearnerFile(const char* name, std::size_t limit, bool& read, bool& damaged,
                             const std::function<bool(const std::string&, std::string&)>& parse) {
  if (read) return false;
  // Set before the read, so a failed attempt is not repeated and a later call cannot overwrite
  // what has changed in memory since.
  read = true;
  std::string bytes, error;
  bool whole = false;
  // Asks for one byte more than the limit, so a file over the limit can be told from one that just
  // fits. The parser runs only if the read succeeds.
  if (!Files().Read(name, limit + 1, bytes, whole) || parse(bytes, error)) return false;
  damaged = true;
  std::fprintf(stderr, "見極王: %s: %s\n", Files().FullPath(name).c_str(), error.c_str());
  return true;
}

// Replaces the file with the text. When the load had marked the old file as damaged, its bytes are
// first put beside it under the name with ".damaged" added.
void TForm1::SaveLearnerFile(const char* name, std::size_t limit, bool& damaged,
                             const std::string& text) {
  std::string replaced, error;
  if (damaged) {
    std::string old;
    bool whole = false;
    if (Files().Read(name, limit + 1, old, whole) &&
        !Files().Replace(std::string(name) + ".damaged", old, replaced, error)) {
      std::fprintf(stderr, "見極王: %s: %s\n", replaced.c_str(), error.c_str());
      return;  // the damaged file stays where it is
    }
    // Cleared once the copy is made, or when there was nothing to read. Left set, the next save
    // would replace the damaged copy with the good file just written. When the copy fails, the
    // early return keeps the flag, so the next save tries again.
    damaged = false;
  }
  if (!Files().Replace(name, text, replaced, error)) {
    std::fprintf(stderr, "見極王: %s: %s\n", replaced.c_str(), error.c_str());
  }
}

void TForm1::SavePracticeRecord() {
  if (!practiceRecord || !writesLearnerFiles) return;
  SaveLearnerFile(learn::kPracticeFile, learn::kPracticeFileLimit, practice.recordDamaged,
                  learn::FormatPracticeRecord(*practiceRecord));
}

// The scene opens even without the library; the note then says why, and PracticeClick declines to
// start.
void TForm1::EnterPractice() {
  LoadPracticeRecord();
  practice.note.clear();
  if (!PracticeLibrary()) practice.note = "練習のデータが読めません";
  scene = Scene::Practice;
}

void TForm1::PracticeCommand(NavCommand c) {
  const int was = practice.level;
  // On the daily level Up and Down move the day by one, so Left, Right or the jumps to the first
  // entry lead out of it.
  if (was == learn::kDailyLevel && (c == NavCommand::Up || c == NavCommand::Down)) {
    ChooseDay(practice.day + (c == NavCommand::Up ? -1 : 1));
    return;
  }
  switch (c) {
    case NavCommand::Left:
    case NavCommand::Up:
      practice.level = NextLevel(practice.level, -1);
      break;
    case NavCommand::Right:
    case NavCommand::Down:
      practice.level = NextLevel(practice.level, 1);
      break;
    case NavCommand::First:
    case NavCommand::Top:
      practice.level = kMenuLevels[0];
      break;
    case NavCommand::Last:
    case NavCommand::Bottom:
      practice.level = kMenuLevels[std::size(kMenuLevels) - 1];
      break;
    default:
      break;
  }
  // Runs on arrival at the daily level only: pressing Last while already there does not enter it
  // again.
  if (practice.level == learn::kDailyLevel && was != practice.level) EnterDaily();
}

// Checks that the level can fill a game before the doors close, because ArmPractice has no way to
// tell the player why it gave up.
void TForm1::PracticeClick() {
  const learn::Library* library = PracticeLibrary();
  if (!library) return;
  int pairs = 0;
  for (const learn::Pair& p : library->pairs) pairs += p.level == practice.level;
  if (practice.level == 0) {
    LoadDrill();
    if (drill->cards.empty()) {
      practice.note = "苦手な組はまだありません（見落とした組、時間のかかった組が入ります）";
      return;
    }
  } else if (practice.level == learn::kDailyLevel) {
    // DailyStages gives an empty list when it cannot make up the day, and ArmPractice calls it
    // again with the same library and day.
    if (learn::DailyStages(*library, practice.day).empty()) {
      practice.note = "毎日の組が足りません";
      return;
    }
    // The day's grids: the game's own generator from the day's state.
    RandSeed(learn::DailySeed(practice.day));
  } else if (pairs < learn::kPracticeStages) {
    practice.note = "このレベルの組が足りません";
    return;
  }
  scene = Scene::Busy;  // clicks during the doors do nothing
  CloseDoors(1);
  // Must come before StartStage, so that the pairs and the cleared heldStage are in place when the
  // first stage begins.
  ArmPractice();
  StartStage();
  scene = Scene::Play;
}

// Puts the chosen pairs into the game's own glyph tables. The flag goes down first, so each early
// return leaves no practice game marked as running.
void TForm1::ArmPractice() {
  const learn::Library* library = PracticeLibrary();
  practice.playing = false;
  if (!library) return;
  // The picks draw on the game's own generator. The daily level does not use this function, so
  // choosing its pairs does not advance the state seeded for its grids.
  const auto random = [] { return static_cast<std::uint32_t>(Rand()); };
  const std::vector<learn::Pair> stages =
      practice.level == 0                    ? learn::DrillStages(*drill, *library, random)
      : practice.level == learn::kDailyLevel ? learn::DailyStages(*library, practice.day)
                                             : learn::PickStages(*library, practice.level, random);
  // A short list would leave glyphs of an earlier game in the tables, so anything but a full set
  // is refused before the first write.
  if (stages.size() != geometry::kStages) return;
  for (int s = 0; s < geometry::kStages; ++s) {
    play.oddGlyph[s] = Sjis(stages[s].odd);
    play.commonGlyph[s] = Sjis(stages[s].common);
  }
  // Rankings use difficulties 1 to 3, so 0 belongs to none of them.
  play.difficulty = 0;
  practice.playing = true;
  // Stages count from 1, so 0 makes HoldPracticeClock act on the first one too.
  practice.heldStage = 0;
  practice.newBest = false;
}

void TForm1::HoldPracticeClock() {
  // Once a stage: the deadline StartStage set, moved as far ahead as the tick counter's
  // comparison reaches (24 days), with no extra tick read.
  if (InPracticeGame() && practice.clockOff && practice.heldStage != play.stage) {
    // Noted because this runs on every Play frame: a second addition in the same stage would carry
    // the deadline round the counter and into the past.
    practice.heldStage = play.stage;
    play.nextSecondTick += 0x7FFFFFFFu - 1000u;
  }
}

// Closes the practice game and keeps a new best. The daily level has an ending of its own.
void TForm1::EndPractice() {
  practice.playing = false;
  scene = Scene::PracticeEnd;
  if (practice.level == learn::kDailyLevel) return EndDaily();
  // Games with the clock held and games from the drill list leave the best scores alone.
  if (practice.clockOff || practice.level == 0 || !practiceRecord) return;
  std::int32_t& best = practiceRecord->best[practice.level];
  // An equal score is not a new best and causes no write.
  if (play.score <= best) return;
  best = play.score;
  practice.newBest = true;
  SavePracticeRecord();
}

void TForm1::DrawPractice() {
  if (practice.level == learn::kDailyLevel) return DrawDaily();
  TCanvas& c = backBuffer->Canvas();
  c.Brush.Style = bsClear;
  c.Font.Color = clAqua;
  c.Font.Size = 45;
  c.TextOut(20, 10, Sjis("練習"));
  c.Font.Color = clWhite;
  c.Font.Size = 20;
  c.TextOut(60, 120, Sjis("レベル : ← ") + Sjis(PracticeLevelName(practice.level)) + Sjis(" →"));
  c.TextOut(60, 170, Sjis(practice.clockOff ? "時計 : なし" : "時計 : あり"));
  // Shows zeros while no record has been loaded.
  const std::int32_t best = practiceRecord ? practiceRecord->best[practice.level] : 0;
  c.TextOut(60, 220, "BEST : " + Score7(best));
  c.Font.Size = 12;
  if (!practice.note.empty()) c.TextOut(20, 428, Sjis(practice.note));
  c.TextOut(20, 452, Sjis("←→ レベル　C 時計　Enter はじめる　Esc 戻る"));
}

void TForm1::DrawPracticeEnd() {
  if (practice.level == learn::kDailyLevel) return DrawDailyEnd();
  TCanvas& c = backBuffer->Canvas();
  c.Brush.Style = bsClear;
  c.Font.Color = clAqua;
  c.Font.Size = 45;
  c.TextOut(20, 10, Sjis("練習 ") + Sjis(PracticeLevelName(practice.level)));
  c.Font.Color = clWhite;
  c.Font.Size = 20;
  c.TextOut(60, 120, "SCORE : " + Score7(play.score));
  // The stage number runs one past the last when all were found: with 25 stages, 26 reads as ALL.
  const AnsiString stage =
      play.stage == geometry::kStages + 1 ? AnsiString("ALL") : IntToStr(play.stage);
  c.TextOut(60, 170, "STAGE : " + stage);
  if (practice.clockOff) {
    c.TextOut(60, 220, Sjis("時計なし（記録しません）"));
  } else {
    const std::int32_t best = practiceRecord ? practiceRecord->best[practice.level] : 0;
    c.TextOut(60, 220, "BEST : " + Score7(best) + (practice.newBest ? Sjis("　新記録！") : ""));
  }
  c.Font.Size = 12;
  c.TextOut(20, 452, Sjis("Enter 練習へ　Esc 練習へ"));
}

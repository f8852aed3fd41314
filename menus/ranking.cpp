// The ranking: the default table, entering a finished game, name entry and the screens.
#include "app/Unit1.h"
#include "app/program.h"
#include "game_facts.h"

using namespace platform;

namespace {

// The part of a stored text drawn from x that can reach the picture: every character is at
// least a pixel wide, so the rest lies past the right edge. Keeps a huge hand-made line from
// costing memory on its way to the screen; the table keeps the whole text.
AnsiString Showable(const AnsiString& s, int x) {
  std::size_t i = 0;
  for (int room = geometry::kPictureWidth - x; i < s.size() && room > 0; --room)
    i += Cp932CharLen(s, i);
  return i >= s.size() ? s : s.substr(0, i);
}

void OpenNameField(TEdit& edit) {
  edit.SetEnabled(true);
  edit.SetText("");
  edit.SetVisible(true);
  edit.SetFocus();
}

}  // namespace

void TForm1::ResetRanking() {
  ranking.Reset();
}

void TForm1::EnterRanking() {
  KeepReview();
  if (InPracticeGame()) {
    EndPractice();
    return;
  }
  const int d = (play.difficulty == 1 || play.difficulty == 2) ? play.difficulty : 3;
  const AnsiString stageText =
      play.stage == geometry::kStages + 1 ? AnsiString("ALL") : IntToStr(play.stage);
  // The place keeps its old name until Enter commits the typed one.
  const int place = ranking.Insert(d, play.score, stageText);
  if (place >= 0) {
    OpenNameField(Edit1);
    scene = RankInOf(place);
  } else {
    scene = GameRankingOf(d);
  }
}

void TForm1::Edit1KeyPress(TObject*, char& Key) {
  if (Key != 13) return;
  if (IsRankIn(scene) && play.difficulty >= 1 && play.difficulty <= 3) {
    const int r = RankInPlace(scene);
    ranking.name[play.difficulty][r] = Edit1.Text();
    if (ranking.name[play.difficulty][r].empty()) ranking.name[play.difficulty][r] = "dummy";
    scene = GameRankingOf(play.difficulty);
    TableChanged();
  }
  Key = 0;
  Edit1.SetVisible(false);
  Edit1.SetEnabled(false);
}

void TForm1::DrawRankIn() {
  TCanvas& c = backBuffer->Canvas();
  static const AnsiString heading = Sjis("ランクイン");
  c.Brush.Style = bsClear;
  c.Font.Color = clAqua;
  c.Font.Size = 90;
  c.TextOut(0, 0, heading);
  c.Font.Color = clWhite;
  c.Font.Size = 20;
  c.TextOut(100, 300, "SCORE : " + IntToStr(play.score));
}

void TForm1::DrawRanking(int d) {
  auto heading = [](int d) {
    return Sjis(std::string("ランキング「") + facts::kDifficultyNames[d - 1] + "」");
  };
  static const AnsiString headings[3] = {heading(1), heading(2), heading(3)};
  static const char* const places[3] = {"1st", "2nd", "3rd"};
  constexpr int rowY[3] = {266, 332, 398};
  if (d < 1 || d > 3) return;

  TCanvas& c = backBuffer->Canvas();
  c.Brush.Style = bsClear;
  c.Font.Color = clAqua;
  c.Font.Size = 45;
  c.TextOut(0, 0, headings[d - 1]);

  c.Font.Color = clWhite;
  c.Font.Size = 20;
  for (int r = 0; r < 3; ++r) c.TextOut(50, rowY[r], places[r]);

  c.TextOut(150, 200, "Name");
  for (int r = 0; r < 3; ++r) c.TextOut(150, rowY[r], Showable(ranking.name[d][r], 150));

  // Leading zeros are for display only; the table keeps the plain values.
  c.TextOut(350, 200, "Score");
  for (int r = 0; r < 3; ++r) {
    AnsiString s = IntToStr(ranking.score[d][r]);
    while (s.size() <= 6) s.insert(0, "0");
    c.TextOut(350, rowY[r], s);
  }

  c.TextOut(500, 200, "Stage");
  for (int r = 0; r < 3; ++r) {
    AnsiString s = ranking.stage[d][r];
    if (s.size() < 2) s.insert(0, "0");
    c.TextOut(500, rowY[r], Showable(s, 500));
  }
}

// The ranking: the default table, entering a finished game, name entry and the screens.
#include "app/Unit1.h"
#include "app/program.h"

using namespace platform;

namespace {

struct DefaultRow {
  const char* nameUtf8;
  std::int32_t score;
  const char* stage;
};

// [difficulty - 1][rank]
constexpr DefaultRow kDefaults[3][3] = {
    {{"Gorbo", 1500, "15"}, {"Tenpel", 1000, "10"}, {"Rik", 500, "5"}},
    {{"Pekoto", 1500, "15"}, {"Warabeka", 1000, "10"}, {"Nuppo", 500, "5"}},
    {{"ZAK教官", 1500, "15"}, {"砂男爵", 1000, "10"}, {"Pomu軍曹", 500, "5"}},
};

// The part of a stored text drawn from x that can reach the picture: every character is at
// least a pixel wide, so the rest lies past the right edge. Keeps a huge hand-made line from
// costing memory on its way to the screen; the table keeps the whole text.
AnsiString Showable(const AnsiString& s, int x) {
  std::size_t i = 0;
  for (int room = 640 - x; i < s.size() && room > 0; --room) i += Cp932CharLen(s, i);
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
  for (int d = 1; d <= 3; ++d) {
    for (int r = 0; r < 3; ++r) {
      const DefaultRow& row = kDefaults[d - 1][r];
      rankName[d][r] = Sjis(row.nameUtf8);
      rankScore[d][r] = row.score;
      rankStage[d][r] = row.stage;
    }
  }
}

void TForm1::EnterRanking() {
  const int d = (difficulty == 1 || difficulty == 2) ? difficulty : 3;
  std::int32_t* S = rankScore[d];
  AnsiString* N = rankName[d];
  AnsiString* T = rankStage[d];
  const AnsiString stageText = stage == 26 ? AnsiString("ALL") : IntToStr(stage);

  // Strictly greater: a new score ranks below an equal one. The name slot keeps its old
  // name until Enter commits the typed one.
  if (score > S[0]) {
    S[2] = S[1], S[1] = S[0];
    N[2] = N[1], N[1] = N[0];
    T[2] = T[1], T[1] = T[0];
    S[0] = score, T[0] = stageText;
    OpenNameField(Edit1);
    scene = 7;
  } else if (score > S[1]) {
    S[2] = S[1], N[2] = N[1], T[2] = T[1];
    S[1] = score, T[1] = stageText;
    OpenNameField(Edit1);
    scene = 8;
  } else if (score > S[2]) {
    S[2] = score, T[2] = stageText;
    OpenNameField(Edit1);
    scene = 9;
  } else {
    scene = 9 + d;
  }
}

void TForm1::Edit1KeyPress(TObject*, char& Key) {
  if (Key != 13) return;
  if (scene >= 7 && scene <= 9 && difficulty >= 1 && difficulty <= 3) {
    const int r = scene - 7;
    rankName[difficulty][r] = Edit1.Text();
    if (rankName[difficulty][r].empty()) rankName[difficulty][r] = "dummy";
    scene = 9 + difficulty;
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
  c.TextOut(100, 300, "SCORE : " + IntToStr(score));
}

void TForm1::DrawRanking(int d) {
  static const AnsiString headings[3] = {Sjis("ランキング「鬼簡」"), Sjis("ランキング「鬼凡」"),
                                         Sjis("ランキング「鬼畜」")};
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
  for (int r = 0; r < 3; ++r) c.TextOut(150, rowY[r], Showable(rankName[d][r], 150));

  // Leading zeros are for display only; the table keeps the plain values.
  c.TextOut(350, 200, "Score");
  for (int r = 0; r < 3; ++r) {
    AnsiString s = IntToStr(rankScore[d][r]);
    while (s.size() <= 6) s.insert(0, "0");
    c.TextOut(350, rowY[r], s);
  }

  c.TextOut(500, 200, "Stage");
  for (int r = 0; r < 3; ++r) {
    AnsiString s = rankStage[d][r];
    if (s.size() < 2) s.insert(0, "0");
    c.TextOut(500, rowY[r], Showable(s, 500));
  }
}

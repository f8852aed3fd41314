// Placeholders until the menus' routines land; this file goes away then.
#include "app/Unit1.h"

void TForm1::DrawTitle() {}
void TForm1::DrawSettings() {}
void TForm1::TitleClick() {}
void TForm1::SettingsClick() {}
void TForm1::EnterRanking() {}
void TForm1::DrawRankIn() {}
void TForm1::DrawRanking(int) {}
void TForm1::ResetRanking() {}
void TForm1::ReadDataFile() {
  dataFileRead = true;
  ApplyWindowedLayout();
}
void TForm1::WriteDataFile() {}
void TForm1::Edit1KeyPress(TObject*, char&) {}

// Placeholders until the game's routines land; this file goes away then.
#include "app/Unit1.h"

void TForm1::LoadStageSet(int) {}
void TForm1::DrawPlay() {}
void TForm1::StartStage() {}
void TForm1::PlayClick() {}
void TForm1::CloseDoors(int) {}
void TForm1::ShowGameOver() {}
void TForm1::ShowClear() {}

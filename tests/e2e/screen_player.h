// Plays the game from its screen alone, as a person would: the title entries, the doors, the
// grid of cells read from screenshots, and a ranked game that ends at the name field.
#pragma once

#include <string>
#include <vector>

#include "e2e/x11_harness.h"

namespace e2e {

// Title entries: text at y, hit box x 297..348, y..y+23.
constexpr int kEasy = 240, kSettings = 360, kQuit = 400;
bool EntryOnRed(const Picture& p, int y);
// Points at a title entry, waits for its red ground, clicks.
void ClickTitleEntry(Game& g, int y);

// The grid of the play scene.
constexpr int kCols = 16, kRows = 11, kCells = kCols * kRows;
Rect CellBox(int i);
bool IsGrid(const Picture& p);
// The one cell whose shape differs from that of most cells; -1 unless exactly one does.
int FindOddCell(const Picture& p);
// Hovers cell i until it shows on red, then clicks it.
bool ClickCell(Game& g, int i);

struct GameStart {
  bool sliding = false, closed = false;
  Picture firstStage;
};

// From the title: picks "鬼簡" and watches the doors until the first stage shows.
GameStart StartEasyGame(Game& g);

// The first frame of the stage after the one shown in previous, with the pointer at rest;
// empty when none follows in time.
Picture WaitNextStage(Game& g, const Picture& previous, int timeoutMs);

// Finds and clicks the odd cell of n stages in a row; returns the last stage screen seen.
// Stops early when a stage cannot be read or does not follow.
int ClearStages(Game& g, Picture stage, int n, Picture& last);

// Where a page's aqua heading starts (the settings', a ranking's); the title's logo is
// centred, right of this.
constexpr Rect kHeadingCorner{0, 0, 120, 125};

// A ranking page: its aqua heading across the top.
bool RankingShown(const Picture& p);

// The name field a ranked game opens.
constexpr Rect kNameField{50, 200, 177, 25};

// From the title: an easy game that clears `cleared` stages and then misses, which beats the
// default 3rd place. True once the lime name field shows; a failure says what went wrong.
bool ReachNameField(Game& g, int cleared);
// The same from the first stage already on screen.
bool ReachNameFieldFrom(Game& g, const Picture& firstStage, int cleared);

// The default file with a new entry of the first difficulty put where its score ranks
// (lines 1, 10 and 19 hold the names of places 1 to 3), the places below moved down.
std::vector<std::string> DefaultsWithEntry(const std::string& name, int score, int stage);

}  // namespace e2e

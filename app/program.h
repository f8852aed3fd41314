#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/backend.h"

class TForm1;

// Creates the application and the main form, runs the message loop until the form closes,
// and destroys the form. Needs the platform backend installed. Returns the exit code.
int RunApplication();

// The table (ranking and settings) changed: a name entered, the ranking reset, a setting
// toggled. Saves it where the entry point installed a saver (both editions do: a tab or a
// display may go at any moment), besides the save at close.
void TableChanged();
void SetTableSaver(std::function<void()> save);
// Writes the table now; a failure is the error box, and the table stays in memory for the
// next save.
void SaveTable();

// The player is about to reset the ranking: the table it replaces is kept as
// "pekoto.dat.before-reset", and the entry point's hook sets aside what it keeps of the ranked
// games.
void RankingReset();
void SetRankingResetHook(std::function<void()> hook);

// Keys 1 to 3 on a ranking page ask to watch the replay of that place. The entry point's
// watcher finds and plays it (difficulty 1 to 3, place 1 to 3, the score the page shows
// there) and returns what to tell the player when it cannot, else empty. Without a watcher
// the keys do nothing.
using ReplayWatcher = std::function<std::string(int difficulty, int place, std::int32_t score)>;
void SetReplayWatcher(ReplayWatcher watch);
// True for the keys 1 to 3 anywhere but the world ranking's scene, whose keys they are: the
// game itself has no use for them.
bool WatchReplayKey(TForm1& form, const platform::Event& ev);

#pragma once

#include <functional>
#include <string>

namespace platform {
class FileStore;
}

// Creates the application and the main form, runs the message loop until the form closes,
// and destroys the form. Needs the platform backend installed. Returns the exit code.
int RunApplication();

// Starts reading the pictures the window waits for, so they are read while the window system
// starts: `exe` is the program's file, the folder found in `files` as the form will find it.
void ReadStartPicturesAhead(platform::FileStore& files, const std::string& exe);

// The table (ranking and settings) changed: a name entered, the ranking reset, a setting
// toggled. Saves it where the entry point installed a saver (the browser, whose tab may close
// at any moment); the desktop installs none and writes the file at close only.
void TableChanged();
void SetTableSaver(std::function<void()> save);

// The player reset the ranking: whatever the entry point keeps of the ranked games goes too.
void RankingReset();
void SetRankingResetHook(std::function<void()> hook);

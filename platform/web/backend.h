// The browser's implementation of the operating-system services.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/files.h"

namespace platform {
namespace web {

// `folder` holds the pictures and fonts/ (those the title needs fetched by the page before the
// game starts, the others written in as they arrive: see LateFiles). The
// game's own files are in /save/, where the page put the stored ones, and each one written is
// kept in the page's storage at once.
std::unique_ptr<Backend> CreateWebBackend(const std::string& folder);
// Files in `folder` of the page's memory, each one replaced also kept in the page's storage.
std::unique_ptr<FileStore> CreatePageFiles(const std::string& folder);
// Tells the page the game has ended.
void PageEnded();
// Runs after each picture the game shows (once a frame), for the entry point to look at the game.
void SetFrameHook(std::function<void()> hook);
// A short UTF-8 line for screen readers; the page's live region changes only when it differs.
void SetStatusLine(const std::string& text);
// Whether a replay is playing in the picture, for the page to say so.
void SetReplaying(bool on);
// Where a tap on the picture should land, for the page to forgive a finger: boxes of picture
// pixels, x0 y0 x1 y1 each (x1 y1 exclusive), a tap near one taking its centre; or, with
// `pitch` non-zero, a grid of `columns` x `rows` cells from (x0 y0) of the first box, a tap
// taking the centre of the glyph (x0 y0 x1 y1 of the first box, the first cell's) nearest to it.
void SetTouchTargets(const std::vector<int>& boxes, int pitch, int columns, int rows);
// A game the player finished (1-based difficulty, its last stage, its score), for the page to
// offer sharing it.
void GameFinished(int difficulty, int stage, int score);

}  // namespace web
}  // namespace platform

// The page around the picture, in the browser's edition (platform/web/): the platform of the
// program's entry there, and what the program and the page's scripts say to each other beyond
// the platform's own services. The page's world ranking (world.js) takes the games it issued
// and the results as text and bytes; what they mean is the game's (app/page_world.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace platform {
namespace web {

// `folder` holds the pictures and fonts/ (those the title needs fetched by the page before the
// game starts, the others written in as they arrive: see LateFiles). The
// game's own files are in /save/, where the page put the stored ones, and each one written is
// kept in the page's storage at once.
std::unique_ptr<Backend> CreateWebBackend(const std::string& folder);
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
// After a day's game: its share text, for the page's share (or copy) button.
void DailyFinished(const std::string& shareText);
// After each finished game, and again when the page asked for another language: the game's
// review as a JSON object's text, for the page's review panel.
void ReviewReady(const std::string& reviewJson);
// A picture for the review panel, named by `name` (the panel's own key for it): `width` x
// `height` opaque ARGB8888 pixels, rows packed, as a TBitmap holds them.
void ReviewPicture(const std::string& name, int width, int height, const std::uint32_t* pixels);

// The world ranking's script. The text of the ready game it keeps for `slot`, which it then
// counts as used; none when there is none (or the script is not loaded).
std::optional<std::string> TakeIssuedGame(int slot);
// Likewise after a game already played on its own `seed` (a day's): none unless the script's
// game was issued on that very seed (the script tells the player why not).
std::optional<std::string> TakeIssuedGameFor(int slot, std::uint32_t seed);
// Hands the script a result to offer: `fieldsJson`, a JSON object's text, with `bytes` added to
// it as its `replay`.
void OfferResult(const std::string& fieldsJson, const std::string& bytes);
// What the script's watch request runs, given the path of the file it wrote into the program's
// file system: empty when it will be watched, else why not (a line for the player).
void SetWatchHandler(std::function<std::string(const std::string& path)> handler);
// Tells the script a watch ended: empty when it played, else why not.
void WatchEnded(const std::string& reason);

}  // namespace web
}  // namespace platform

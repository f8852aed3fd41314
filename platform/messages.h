// What the player is told, in one place: every text a box or a scene shows is Japanese. The
// technical detail behind one goes to standard error (the console in the page).
#pragma once

namespace platform {
namespace messages {

// No sound output at all: said once, then the game plays on in silence.
inline constexpr const char* kNoSound =
    "音を出す装置が見つかりません。\n音楽と効果音なしで遊びます。";
// A second copy on the same display.
inline constexpr const char* kAlreadyRunningRaised =
    "すでに起動しています。そのウィンドウを前に出しました。";
inline constexpr const char* kAlreadyRunning =
    "すでに起動しています（同じ画面で遊べるのは一つだけです）。";
// Keys 1 to 3 on a ranking page.
inline constexpr const char* kNoReplayHere = "この順位のリプレイはありません。";
inline constexpr const char* kReplayUnplayable = "この順位のリプレイは再生できません。";

}  // namespace messages
}  // namespace platform

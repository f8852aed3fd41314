// What the player is told, in one place: every text a box or a scene shows is Japanese. The
// technical detail behind one goes to standard error (the console in the page).
#pragma once

#include <string>

namespace platform {
namespace messages {

// A picture of the game that cannot be read.
inline std::string PictureUnreadable(const std::string& path) {
  return "絵のファイルを読めません。\n" + path;
}
// The two folders a missing picture was looked for in.
inline std::string LookedIn(const std::string& a, const std::string& b) {
  return "探した場所: " + a + " と " + b;
}
// A tune that cannot be opened: the game goes on without it.
inline std::string TuneUnplayable(const std::string& path) {
  return "曲のファイルを開けません。音楽なしで続けます。\n" + path;
}
// The settings-and-ranking file could not be written; the table stays in memory.
inline std::string CannotSave(const std::string& path) {
  return "ランキングと設定を保存できません。閉じるときにもう一度保存します。\n" + path;
}
// The unreadable file could not be kept aside before the defaults replaced it.
inline std::string DamagedNotKept(const std::string& file, const std::string& copy) {
  return "読めなかった " + file + " を " + copy + " として残せませんでした。";
}
inline constexpr const char* kSavedInItsPlace = "ランキングと設定はその場所に保存しました。";
// The copy a ranking reset keeps of the table it replaces.
inline std::string BeforeResetNotKept(const std::string& path) {
  return "リセット前のランキングを " + path + " に残せませんでした。";
}
// A face the game draws its text with is not installed.
inline std::string FaceMissing(const std::string& family) {
  return "フォント " + family +
         " が入っていないため、文字を表示できません。\nDebian のパッケージ "
         "fonts-ipafont-gothic に入っています。";
}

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

// The world ranking's scene: what became of the last game.
inline std::string WorldSent(int rank, int score) {
  return "世界ランキングに送りました: " + std::to_string(rank) + " 位 (" + std::to_string(score) +
         " 点)";
}
inline std::string WorldRefused(const std::string& reason) {
  return "世界ランキングに受け付けられませんでした: " + reason;
}
inline std::string WorldExpired() {
  return "送れないまま一日が過ぎた記録は送りませんでした";
}
inline std::string WorldKept(std::size_t n) {
  return std::to_string(n) + " 件の記録はつながったときに送ります";
}
inline std::string WorldNotIssued() {
  return "世界ランキングにつながらないため、このゲームは送りません";
}
inline std::string WorldNoName() {
  return "名前がないため送りません (世界ランキングの S で名前を決められます)";
}
inline std::string WorldOtherDay() {
  return "サーバーの日付が違うため、この毎日の問題は送りません";
}
// Under a board: the player's best place when it is below the rows shown.
inline std::string WorldOwnPlace(int rank, int score) {
  return "あなたの最高位: " + std::to_string(rank) + " 位 (" + std::to_string(score) + " 点)";
}
inline std::string WorldOwnBeyond(int searched) {
  return "あなたの記録はこの表の " + std::to_string(searched) + " 位までにありません";
}
inline constexpr const char* kWorldOlder = "このサーバーには全期間の難易度別の表しかありません";
// The world ranking's setup.
inline constexpr const char* kWorldBadAddress =
    "このアドレスは使えません (https:// か、このパソコンの http://127.0.0.1 など)";
inline constexpr const char* kWorldBadName = "この名前は使えません";
inline constexpr const char* kWorldNotSaved = "設定を保存できませんでした";
inline constexpr const char* kWorldSaved = "設定を保存しました";
inline constexpr const char* kWorldNeedsAddress = "先にサーバーのアドレスを決めてください";

}  // namespace messages
}  // namespace platform

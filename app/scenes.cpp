#include "app/scenes.h"

#include "app/Unit1.h"
#include "game_facts.h"

namespace {

// The keyboard is drawn second so that it lies over the name entry.
void DrawNameEntry(TForm1& f) {
  f.DrawRankIn();
  if (f.nav.oskOpen) f.DrawPadKeyboard();
}

// What a screen reader says: scene, stage, score and time left, in a few words.
std::string Difficulty(int d) {
  return d >= 1 && d <= 3 ? facts::kDifficultyNames[d - 1] : "";
}
std::string Score(const TForm1& f) {
  return "得点 " + std::to_string(f.play.score);
}
std::string SayTitle(const TForm1&) {
  return "タイトル画面";
}
std::string SaySettings(const TForm1&) {
  return "設定画面";
}
std::string SayRanking(const TForm1& f) {
  return "ランキング " + Difficulty(SceneRowOf(f.scene).ranking);
}
std::string SayPlay(const TForm1& f) {
  const PlayState& p = f.play;
  return (f.InPracticeGame() ? std::string("練習") : Difficulty(p.difficulty)) + " ステージ " +
         std::to_string(p.stage) + "、" + Score(f) + "、残り " + std::to_string(p.timeLeft) + " 秒";
}
std::string SayNameEntry(const TForm1& f) {
  return "ランキング " + std::to_string(RankInPlace(f.scene) + 1) + " 位、" + Score(f) +
         "。名前を入力してください";
}
std::string SayHelp(const TForm1&) {
  return "ヘルプ画面";
}
std::string SayPaused(const TForm1&) {
  return "一時停止中";
}
std::string SayPractice(const TForm1&) {
  return "練習画面";
}
std::string SayPracticeEnd(const TForm1& f) {
  return "練習終了、" + Score(f);
}
std::string SayReview(const TForm1&) {
  return "振り返り画面";
}
std::string SayGameOver(const TForm1& f) {
  return "ゲーム終了、" + Score(f) + "。ランキング " + Difficulty(f.play.difficulty);
}

constexpr Scene kNowhere = Scene::None;

// clang-format off
const SceneRow kScenes[] = {
  // scene                       background draw / click / back / highlight
  //   command / input / own keys / pad's Start / ranking / in a game / starts games /
  //   may watch a replay / status line
  {Scene::Title,                 true,
   [](TForm1& f) { f.DrawTitle(); },
   [](TForm1& f) { f.TitleClick(); },
   kNowhere, Highlight::TitleMenu,
   nullptr, true, false, true, 0, InGame::No, true, true, SayTitle},
  {Scene::Settings,              true,
   [](TForm1& f) { f.DrawSettings(); },
   [](TForm1& f) { f.SettingsClick(); },
   Scene::Title, Highlight::SettingsMenu,
   nullptr, true, false, false, 0, InGame::No, false, false, SaySettings},
  {Scene::SettingsRankingEasy,   true,
   [](TForm1& f) { f.DrawRanking(1); },
   [](TForm1& f) { f.scene = Scene::SettingsRankingNormal; },
   Scene::Settings, Highlight::None,
   nullptr, true, false, false, 1, InGame::No, false, true, SayRanking},
  {Scene::SettingsRankingNormal, true,
   [](TForm1& f) { f.DrawRanking(2); },
   [](TForm1& f) { f.scene = Scene::SettingsRankingHard; },
   Scene::Settings, Highlight::None,
   nullptr, true, false, false, 2, InGame::No, false, true, SayRanking},
  {Scene::SettingsRankingHard,   true,
   [](TForm1& f) { f.DrawRanking(3); },
   [](TForm1& f) { f.scene = Scene::Settings; },
   Scene::Settings, Highlight::None,
   nullptr, true, false, false, 3, InGame::No, false, true, SayRanking},
  // A game is never left by a key.
  {Scene::Play,                  false,
   [](TForm1& f) { f.HoldPracticeClock(); f.NoteReviewFrame(); f.DrawPlay(); },
   [](TForm1& f) { f.PlayClick(); },
   kNowhere, Highlight::Grid,
   nullptr, true, false, false, 0, InGame::Yes, false, false, SayPlay},
  // The name field takes the keys; a click does nothing.
  {Scene::RankInFirst,           true, DrawNameEntry, nullptr, kNowhere, Highlight::None,
   nullptr, true, false, false, 0, InGame::NameEntry, false, false, SayNameEntry},
  {Scene::RankInSecond,          true, DrawNameEntry, nullptr, kNowhere, Highlight::None,
   nullptr, true, false, false, 0, InGame::NameEntry, false, false, SayNameEntry},
  {Scene::RankInThird,           true, DrawNameEntry, nullptr, kNowhere, Highlight::None,
   nullptr, true, false, false, 0, InGame::NameEntry, false, false, SayNameEntry},
  {Scene::GameRankingEasy,       true,
   [](TForm1& f) { f.DrawRanking(1); },
   [](TForm1& f) { f.scene = Scene::Title; },
   Scene::Title, Highlight::None,
   nullptr, true, false, false, 1, InGame::No, false, true, SayGameOver},
  {Scene::GameRankingNormal,     true,
   [](TForm1& f) { f.DrawRanking(2); },
   [](TForm1& f) { f.scene = Scene::Title; },
   Scene::Title, Highlight::None,
   nullptr, true, false, false, 2, InGame::No, false, true, SayGameOver},
  {Scene::GameRankingHard,       true,
   [](TForm1& f) { f.DrawRanking(3); },
   [](TForm1& f) { f.scene = Scene::Title; },
   Scene::Title, Highlight::None,
   nullptr, true, false, false, 3, InGame::No, false, true, SayGameOver},
  // Keys choose and watch; a click does nothing. The page has its own world ranking beside
  // the picture, so the status line says nothing of it.
  {Scene::World,                 true,
   [](TForm1& f) { f.DrawWorld(); },
   nullptr,
   Scene::Title, Highlight::None,
   // Back leaves the setup's field or rows first.
   [](TForm1& f, NavCommand c) {
     if (c == NavCommand::Back && f.world.setup < 0) return false;
     f.WorldCommand(c);
     return true;
   },
   true, true, false, 0, InGame::No, false, false, nullptr},
  // Any key, click or pad button leaves them (TForm1::HelpOrPauseInput). A paused game is
  // still the game under way.
  {Scene::Help,                  true,
   [](TForm1& f) { f.DrawHelp(); },
   [](TForm1& f) { f.LeaveHelp(); },
   kNowhere, Highlight::None,
   nullptr, true, false, false, 0, InGame::No, false, false, SayHelp},
  {Scene::Paused,                false,
   [](TForm1& f) { f.DrawPaused(); },
   [](TForm1& f) { f.ResumePlay(); },
   kNowhere, Highlight::None,
   nullptr, true, false, false, 0, InGame::Yes, false, false, SayPaused},
  // Keys choose the level and the clock (TForm1::PracticeCommand); Return or a click starts.
  {Scene::Practice,              true,
   [](TForm1& f) { f.DrawPractice(); },
   [](TForm1& f) { f.PracticeClick(); },
   Scene::Title, Highlight::None,
   [](TForm1& f, NavCommand c) {
     if (c == NavCommand::Back || c == NavCommand::Act) return false;
     f.PracticeCommand(c);
     return true;
   },
   true, false, false, 0, InGame::No, true, false, SayPractice},
  {Scene::PracticeEnd,           true,
   [](TForm1& f) { f.DrawPracticeEnd(); },
   [](TForm1& f) { f.scene = Scene::Practice; },
   Scene::Practice, Highlight::None,
   nullptr, true, false, false, 0, InGame::No, false, false, SayPracticeEnd},
  // Keys choose the stage and the language (TForm1::ReviewCommand), Esc goes back.
  {Scene::Review,                false,
   [](TForm1& f) { f.DrawReview(); },
   nullptr,
   Scene::Title, Highlight::None,
   [](TForm1& f, NavCommand c) {
     f.ReviewCommand(c);
     return true;
   },
   true, false, false, 0, InGame::No, false, false, SayReview},
  // Long actions draw for themselves and take no input; in a game, the doors stand here.
  {Scene::Busy,                  false, nullptr, nullptr, kNowhere, Highlight::None,
   nullptr, false, false, false, 0, InGame::Yes, false, false, nullptr},
};
// clang-format on

}  // namespace

const SceneRow& SceneRowOf(Scene s) {
  for (const SceneRow& row : kScenes) {
    if (row.scene == s) return row;
  }
  static const SceneRow kNone = {Scene::None, false, nullptr, nullptr, kNowhere, Highlight::None,
                                 nullptr,     true,  false,   false,   0,        InGame::No,
                                 false,       false, nullptr};
  return kNone;
}

bool IsRankIn(Scene s) {
  return SceneRowOf(s).inGame == InGame::NameEntry;
}

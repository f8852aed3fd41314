#include "app/scenes.h"

#include "app/Unit1.h"

namespace {

void DrawNameEntry(TForm1& f) {
  f.DrawRankIn();
  if (f.nav.oskOpen) f.DrawPadKeyboard();
}

constexpr Scene kNowhere = Scene::None;

// clang-format off
const SceneRow kScenes[] = {
  // scene                       background draw / click / back / highlight
  {Scene::Title,                 true,
   [](TForm1& f) { f.DrawTitle(); },
   [](TForm1& f) { f.TitleClick(); },
   kNowhere, Highlight::Menu},
  {Scene::Settings,              true,
   [](TForm1& f) { f.DrawSettings(); },
   [](TForm1& f) { f.SettingsClick(); },
   Scene::Title, Highlight::Menu},
  {Scene::SettingsRankingEasy,   true,
   [](TForm1& f) { f.DrawRanking(1); },
   [](TForm1& f) { f.scene = Scene::SettingsRankingNormal; },
   Scene::Settings, Highlight::None},
  {Scene::SettingsRankingNormal, true,
   [](TForm1& f) { f.DrawRanking(2); },
   [](TForm1& f) { f.scene = Scene::SettingsRankingHard; },
   Scene::Settings, Highlight::None},
  {Scene::SettingsRankingHard,   true,
   [](TForm1& f) { f.DrawRanking(3); },
   [](TForm1& f) { f.scene = Scene::Settings; },
   Scene::Settings, Highlight::None},
  // A game is never left by a key.
  {Scene::Play,                  false,
   [](TForm1& f) { f.DrawPlay(); },
   [](TForm1& f) { f.PlayClick(); },
   kNowhere, Highlight::Grid},
  // The name field takes the keys; a click does nothing.
  {Scene::RankInFirst,           true, DrawNameEntry, nullptr, kNowhere, Highlight::None},
  {Scene::RankInSecond,          true, DrawNameEntry, nullptr, kNowhere, Highlight::None},
  {Scene::RankInThird,           true, DrawNameEntry, nullptr, kNowhere, Highlight::None},
  {Scene::GameRankingEasy,       true,
   [](TForm1& f) { f.DrawRanking(1); },
   [](TForm1& f) { f.scene = Scene::Title; },
   Scene::Title, Highlight::None},
  {Scene::GameRankingNormal,     true,
   [](TForm1& f) { f.DrawRanking(2); },
   [](TForm1& f) { f.scene = Scene::Title; },
   Scene::Title, Highlight::None},
  {Scene::GameRankingHard,       true,
   [](TForm1& f) { f.DrawRanking(3); },
   [](TForm1& f) { f.scene = Scene::Title; },
   Scene::Title, Highlight::None},
  // Keys choose and watch (TForm1::WorldCommand); a click does nothing.
  {Scene::World,                 true,
   [](TForm1& f) { f.DrawWorld(); },
   nullptr,
   Scene::Title, Highlight::None},
  // Any key, click or pad button leaves them (TForm1::HelpOrPauseInput).
  {Scene::Help,                  true,
   [](TForm1& f) { f.DrawHelp(); },
   [](TForm1& f) { f.LeaveHelp(); },
   kNowhere, Highlight::None},
  {Scene::Paused,                false,
   [](TForm1& f) { f.DrawPaused(); },
   [](TForm1& f) { f.ResumePlay(); },
   kNowhere, Highlight::None},
  // Long actions draw for themselves and take no input.
  {Scene::Busy,                  false, nullptr, nullptr, kNowhere, Highlight::None},
};
// clang-format on

}  // namespace

const SceneRow& SceneRowOf(Scene s) {
  for (const SceneRow& row : kScenes) {
    if (row.scene == s) return row;
  }
  static const SceneRow kNone = {Scene::None, false, nullptr, nullptr, kNowhere, Highlight::None};
  return kNone;
}

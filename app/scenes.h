// The scenes of the game by name, and the table that says what each one does. A new scene is
// one value here and one row in app/scenes.cpp.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

class TForm1;

// The values are the ones the game has always used; tests and the frame loop compare by name.
enum class Scene : std::int32_t {
  None = 0,  // before the form is created
  Title = 1,
  Settings = 2,
  // The ranking of each difficulty as the settings show it, one page after the other.
  SettingsRankingEasy = 3,
  SettingsRankingNormal = 4,
  SettingsRankingHard = 5,
  Play = 6,
  // A finished game's name entry, by the place it took.
  RankInFirst = 7,
  RankInSecond = 8,
  RankInThird = 9,
  // The ranking of the difficulty just played.
  GameRankingEasy = 10,
  GameRankingNormal = 11,
  GameRankingHard = 12,
  // The world ranking, a scene of our own reached by W on the title.
  World = 20,
  // Scenes of our own: the controls (F1), and a game paused (P), which is still the game.
  Help = 21,
  Paused = 22,
  // Practice, scenes of our own reached by L on the title: the level menu, and a game's end.
  Practice = 23,
  PracticeEnd = 24,
  // The last game's review, a scene of our own reached by R after its ranking.
  Review = 25,
  // Long actions stand in this scene: clicks during them do nothing.
  Busy = 99,
};

inline std::ostream& operator<<(std::ostream& os, Scene s) {
  return os << "Scene " << static_cast<std::int32_t>(s);
}

// Difficulties count 1 to 3 and places 0 to 2, in the order the scenes stand above.
inline Scene SceneAfter(Scene first, int by) {
  return static_cast<Scene>(static_cast<std::int32_t>(first) + by);
}
inline int ScenesBetween(Scene from, Scene to) {
  return static_cast<std::int32_t>(to) - static_cast<std::int32_t>(from);
}
inline Scene SettingsRankingOf(int difficulty) {
  return SceneAfter(Scene::SettingsRankingEasy, difficulty - 1);
}
inline Scene GameRankingOf(int difficulty) {
  return SceneAfter(Scene::GameRankingEasy, difficulty - 1);
}
inline Scene RankInOf(int place) {
  return SceneAfter(Scene::RankInFirst, place);
}
// A name entry scene (the table's NameEntry).
bool IsRankIn(Scene s);
// The place a name entry scene stands for.
inline int RankInPlace(Scene s) {
  return ScenesBetween(Scene::RankInFirst, s);
}

// How the keys and the pad move a highlight in a scene: over which menu, or over the grid.
enum class Highlight { None, TitleMenu, SettingsMenu, Grid };

// What the keys and the pad ask of a scene (app/keyboard_nav.cpp).
enum class NavCommand { Up, Down, Left, Right, First, Last, Top, Bottom, Act, Back };

// Where a scene stands to a game being played (a replay's recording follows it).
enum class InGame {
  No,
  Yes,        // play, and the doors' and other long actions' busy scene in between
  NameEntry,  // the name entry that ends a ranked game
};

struct SceneRow {
  Scene scene;
  bool background;         // the scrolling background is drawn first
  void (*draw)(TForm1&);   // draws the scene on the back buffer; null: nothing
  void (*click)(TForm1&);  // a click, or the keys' and pad's action; null: nothing
  Scene back;              // where Esc and the pad's B go; None: nowhere
  Highlight highlight;
  // The scene's own handling of key and pad commands: true when it took the command; false
  // (or null) leaves it to the highlight, the click and Back above.
  bool (*command)(TForm1&, NavCommand);
  bool input;     // takes keys and pad commands at all
  bool ownKeys;   // reads the digit and letter keys itself: the game's shared uses stand back
  bool padStart;  // the pad's Start acts, as a click would
  int ranking;    // the difficulty (1 to 3) whose ranking the scene shows; 0: none
  InGame inGame;
  bool startsGames;  // a game begins when this scene gives way to the doors
  // A replay may be watched from here: nothing under way (a game, a choice, a name) is lost.
  bool mayWatch;
  // The few words a screen reader says of the scene; null: it keeps what it said before.
  std::string (*status)(const TForm1&);
};

// The row of a scene; a scene without a row draws nothing and takes no input.
const SceneRow& SceneRowOf(Scene s);

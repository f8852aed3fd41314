// The world ranking as the game shows it: a scene of our own beside the game's, reached by W
// on the title. The game knows only this view; the desktop installs a panel that fetches it
// from the service. Without a panel (the browser, the tests of the game) W does nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/daily_clock.h"
#include "platform/text.h"

// Which games a board counts: those finished today, this week (from Monday) on Japan's clock,
// or at any time; the service's `period`.
enum class WorldPeriod { All, Week, Day };
// The board of the day's set, where a difficulty (1 to 3) stands: the level of a day's game.
constexpr int kWorldDailyBoard = learn::kDailyLevel;

struct WorldRow {
  int rank = 0;
  platform::AnsiString name;  // code page 932
  std::int32_t score = 0;
  platform::AnsiString stage;  // "1".."25" or "ALL"
  std::string game;            // the service's id of the game, for its replay
  bool own = false;            // one of the games this player sent
};

enum class WorldState {
  Off,          // the player has not switched it on: nothing is sent or asked
  NoAddress,    // on, but no service address is set
  Connecting,   // asked, no answer yet
  Unreachable,  // no answer, or not one the service gives
  Shown,        // rows hold the ranking
  Older,        // the service keeps all-time boards of the difficulties only
};

struct WorldView {
  WorldState state = WorldState::Off;
  std::vector<WorldRow> rows;  // the top entries, best first
  // The player's best place on the board when it is below the rows (UTF-8); empty when a row
  // shows it or the player sent nothing that counts there.
  std::string place;
  std::string outcome;  // what became of the last game sent or kept (UTF-8)
};

// What the player sets up in the world scene, kept in world.conf.
struct WorldSetup {
  static constexpr int kAddressBytes = 512;
  bool on = false;
  std::string address;        // the service's address; empty: none
  platform::AnsiString name;  // code page 932; for a game that did not rank at home
};

class WorldPanel {
 public:
  virtual ~WorldPanel() = default;
  // The board of a difficulty (1 to 3, or kWorldDailyBoard) over a period is wanted: asked
  // for unless it is at hand.
  virtual void Show(int board, WorldPeriod period = WorldPeriod::All) = 0;
  // What to draw for that board now; never waits on the network.
  virtual WorldView View(int board, WorldPeriod period = WorldPeriod::All) = 0;
  // Switches taking part on or off; on only once an address is set.
  virtual void Toggle() = 0;
  // Plays a ranked game's replay in the window; empty when it played, else why not (UTF-8).
  virtual std::string Watch(const std::string& game) = 0;
  virtual WorldSetup Setup() = 0;
  // Keeps a new setup; empty when kept, else why not, for the player. Switching on needs an
  // address.
  virtual std::string Change(const WorldSetup& setup) = 0;
};

// The panel in use, or none; the caller keeps it alive while installed.
void SetWorldPanel(WorldPanel* panel);
WorldPanel* InstalledWorldPanel();

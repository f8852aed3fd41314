// The world ranking as the game shows it: a scene of our own beside the game's, reached by W
// on the title. The game knows only this view; the desktop installs a panel that fetches it
// from the service. Without a panel (the browser, the tests of the game) W does nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text.h"

struct WorldRow {
  int rank = 0;
  platform::AnsiString name;  // code page 932
  std::int32_t score = 0;
  platform::AnsiString stage;  // "1".."25" or "ALL"
  std::string game;            // the service's id of the game, for its replay
};

enum class WorldState {
  Off,          // the player has not switched it on: nothing is sent or asked
  NoAddress,    // on, but no service address is set
  Connecting,   // asked, no answer yet
  Unreachable,  // no answer, or not one the service gives
  Shown,        // rows hold the ranking
};

struct WorldView {
  WorldState state = WorldState::Off;
  std::vector<WorldRow> rows;  // the top entries, best first
  std::string outcome;         // what became of the last game sent or kept (UTF-8)
};

class WorldPanel {
 public:
  virtual ~WorldPanel() = default;
  // The ranking of a difficulty (1 to 3) is wanted: asked for unless it is at hand.
  virtual void Show(int difficulty) = 0;
  // What to draw for that difficulty now; never waits on the network.
  virtual WorldView View(int difficulty) = 0;
  // Switches taking part on or off; on only once an address is set.
  virtual void Toggle() = 0;
  // Plays a ranked game's replay in the window; empty when it played, else why not (UTF-8).
  virtual std::string Watch(const std::string& game) = 0;
};

// The panel in use, or none; the caller keeps it alive while installed.
void SetWorldPanel(WorldPanel* panel);
WorldPanel* InstalledWorldPanel();

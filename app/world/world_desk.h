// The desktop's side of the world ranking: the settings, a seed asked for at each press, each
// finished game sent (or kept until the service answers), and the ranking the world scene
// shows. Slow calls run on a thread of their own so the window never waits on them, except the
// seed at the press (a short limit) and a replay the player asked to watch.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/world/world_client.h"
#include "app/world/world_settings.h"
#include "app/world_panel.h"

namespace world {

class Desk : public WorldPanel {
 public:
  using Clock = std::function<std::int64_t()>;  // seconds since 1970
  // How long each kind of call may take, in milliseconds.
  static constexpr std::uint32_t kSeedTimeoutMs = 3000;
  static constexpr std::uint32_t kReadTimeoutMs = 5000;
  static constexpr std::uint32_t kSendTimeoutMs = 10000;
  // A ranking shown is asked for again after this many seconds.
  static constexpr std::int64_t kFreshS = 30;
  // How far down a board the player's own place is looked for, when not in its first rows.
  static constexpr int kOwnPlaceDepth = 1000;

  // `background` false runs every call at once on the caller's thread (tests).
  Desk(platform::FileStore& files, platform::HttpClient& http, Clock now, bool background = true);
  ~Desk() override;

  Settings settings();
  // A message for the player's terminal (UTF-8); may be called from the background thread.
  std::function<void(const std::string&)> say;
  // Plays a replay file's bytes in the window; empty when it played, else why not.
  std::function<std::string(const std::string& bytes)> watchReplay;

  // WorldPanel.
  void Show(int board, WorldPeriod period = WorldPeriod::All) override;
  WorldView View(int board, WorldPeriod period = WorldPeriod::All) override;
  void Toggle() override;
  std::string Watch(const std::string& game) override;
  WorldSetup Setup() override;
  std::string Change(const WorldSetup& setup) override;

  // At the press: the seed of a game the service issued, when on and it answered in time.
  std::optional<std::uint32_t> SeedAtPress(int difficulty);
  // At the press on a day's game played on `seed`, the day's state: when it is today's, today's
  // daily game is asked for, and kept for the send when the service's seed is the same. An
  // archive day asks nothing.
  void DailyAtPress(std::uint32_t seed);
  // A game reached its end (`difficulty` kWorldDailyBoard for a day's game); sent when it was
  // played on the seed the service issued for it.
  // A game that did not rank at home has no entered name: it goes under the settings' name,
  // or is not sent when that is empty. Kept results are tried again after it.
  void Finished(int difficulty, std::uint32_t seed, const platform::AnsiString& enteredName,
                const std::string& replay);
  // Reads the settings (saying what was wrong with them) and sends the results kept from
  // before. Call once, after `say` is set.
  void Start();
  // Until the background has nothing left to do.
  void Idle();

 private:
  struct Issued {
    std::string id;
    std::uint32_t seed = 0;
    int difficulty = 0;
    std::int64_t at = 0;
  };
  struct Board {
    WorldState state = WorldState::Connecting;
    std::vector<WorldRow> rows;
    std::string place;
    std::int64_t at = 0;  // when it was asked for
    bool asking = false;
  };
  void Run(std::function<void()> job);
  void Loop();
  void Say(const std::string& text);
  // What the world scene shows of the last send (Japanese).
  void Tell(const std::string& text);
  void SendPending(WorldClient& client);
  // The player's best place below the board's first rows, or why it is not shown; empty when
  // the player sent nothing that counts there.
  std::string OwnPlace(WorldClient& client, int board, WorldPeriod period,
                       const std::vector<std::string>& own);
  using BoardKey = std::pair<int, WorldPeriod>;

  platform::FileStore& files_;
  platform::HttpClient& http_;
  Clock now_;
  SettingsFile file_;
  std::mutex pendingMutex_;  // the kept results' file, written by both threads
  PendingResults pending_;
  SentGames sent_;    // under pendingMutex_ too
  std::mutex mutex_;  // guards what follows
  Settings settings_;
  std::optional<Issued> issued_;
  std::map<BoardKey, Board> boards_;
  // Whether the service keeps boards by period and the daily set's; unknown until asked.
  std::optional<bool> periods_;
  std::string outcome_;
  std::condition_variable wake_, idle_;
  std::deque<std::function<void()>> jobs_;
  bool stop_ = false, working_ = false;
  std::thread thread_;
};

}  // namespace world

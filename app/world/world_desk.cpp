/*
 * Ties each game played to one the ranking service issued, sends the finished ones and keeps the
 * boards read back. A press stores the issued game in issued_; Finished matches the play against
 * it, writes the result to the pending file and queues SendPending. Show queues a read whose rows
 * land in boards_, where View picks them up. Queued jobs run one at a time in Loop, on the
 * settings copied when they were queued. mutex_ guards the state in memory and is not held over a
 * service call; pendingMutex_ guards the two result files.
 */
#include "app/world/world_desk.h"

#include <algorithm>
#include <utility>

#include "game/daily_clock.h"
#include "platform/messages.h"

namespace world {

namespace {

constexpr int kTopEntries = 10;
// OwnPlace takes a page shorter than this as the board's end, so a value above what the service
// gives would stop the search after its first page.
constexpr int kPageEntries = 100;  // the most the service gives in one page

// Whether a game sent at `sentAt` counts on a board of `period` at `now`.
bool InPeriod(std::int64_t sentAt, WorldPeriod period, std::int64_t now) {
  const std::int32_t today = learn::DayAt(now);
  switch (period) {
    case WorldPeriod::Day:
      return sentAt >= learn::DayStart(today);
    case WorldPeriod::Week:
      return sentAt >= learn::DayStart(learn::WeekStartDay(today));
    case WorldPeriod::All:
      break;
  }
  return true;
}

}  // namespace

Desk::Desk(platform::FileStore& files, platform::HttpClient& http, Clock now, bool background)
    : files_(files), http_(http), now_(now), file_(files), pending_(files, now), sent_(files) {
  // Started in the body, when every member Loop uses has been built. Without it thread_ stays
  // unjoinable, which is how Run and Idle know there is no background.
  if (background) thread_ = std::thread([this] { Loop(); });
}

// A job already running is waited for, so closing can take as long as its calls do; jobs still
// queued are not run.
Desk::~Desk() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void Desk::Start() {
  std::string why;
  Settings s = file_.Load(&why);
  if (!why.empty()) Say(why);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_ = s;
  }
  if (!s.on || s.address.empty()) return;
  Run([this, s] {
    WorldClient client(http_, s.address);
    client.timeoutMs = kSendTimeoutMs;
    SendPending(client);
  });
}

Settings Desk::settings() {
  std::lock_guard<std::mutex> lock(mutex_);
  return settings_;
}

void Desk::Say(const std::string& text) {
  if (say) say(text);
}

void Desk::Tell(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  outcome_ = text;
}

// Without a thread the job runs right here, and jobs lock mutex_ and pendingMutex_ themselves.
// Callers must have released both first, as neither can be locked twice by one thread.
void Desk::Run(std::function<void()> job) {
  if (!thread_.joinable()) {
    job();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void Desk::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
    // What is left at the close stays for the next start: kept results are in their file.
    if (stop_) return;
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    // Set before the lock is released: the queue may already be empty while the job still runs,
    // and Idle would otherwise return too early.
    working_ = true;
    lock.unlock();
    job();
    lock.lock();
    working_ = false;
    if (jobs_.empty()) idle_.notify_all();
  }
}

void Desk::Idle() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return stop_ || !thread_.joinable() || (jobs_.empty() && !working_); });
}

void Desk::Show(int board, WorldPeriod period) {
  Settings s;
  const BoardKey key{board, period};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    s = settings_;
    Board& b = boards_[key];
    // A board has at most one request under way; calls for it meanwhile return here.
    if (!s.on || s.address.empty() || b.asking) return;
    // Only a shown board is held back by its age: asked for at 100, it is not asked for again
    // before 130. A failed one is tried again at the next call.
    if (b.state == WorldState::Shown && now_() - b.at < kFreshS) return;
    b.asking = true;
    b.at = now_();
    // A board already shown keeps its state and rows during the refresh, so the scene does not
    // fall back to connecting.
    if (b.state != WorldState::Shown) b.state = WorldState::Connecting;
  }
  Run([this, s, key, board, period] {
    WorldClient client(http_, s.address);
    client.timeoutMs = kReadTimeoutMs;
    const auto fail = [&](WorldState state) {
      std::lock_guard<std::mutex> lock(mutex_);
      // Looked up again by key, since boards_ may have been cleared during the call and a
      // reference taken earlier would then dangle.
      Board& b = boards_[key];
      b.asking = false;
      b.state = state;
      b.rows.clear();
      b.place.clear();
    };
    // An older service answers every period with all time and has no daily board: it is
    // asked whether it keeps them before any such board is read from it.
    if (period != WorldPeriod::All || board == kWorldDailyBoard) {
      std::optional<bool> known;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        known = periods_;
      }
      if (!known) {
        auto t = client.Today();
        // No usable answer says nothing about what the service keeps, so periods_ stays unknown
        // and the next read asks again. A refusal is an answer: it is remembered as false until
        // Toggle or a new address resets it.
        if (t.status == Status::Offline || t.status == Status::BadAnswer) {
          Say("world ranking: " + t.error);
          return fail(WorldState::Unreachable);
        }
        known = t.ok();
        std::lock_guard<std::mutex> lock(mutex_);
        periods_ = known;
      }
      if (!*known) return fail(WorldState::Older);
    }
    auto r = client.Ranking(board, 0, kTopEntries, period);
    if (!r.ok()) {
      Say("world ranking: " + r.error);
      return fail(WorldState::Unreachable);
    }
    std::vector<std::string> own;
    {
      std::lock_guard<std::mutex> lock(pendingMutex_);
      for (const SentGames::Game& g : sent_.Load())
        if (g.board == board && InPeriod(g.sentAt, period, now_())) own.push_back(g.id);
    }
    const auto isOwn = [&](const std::string& game) {
      return std::find(own.begin(), own.end(), game) != own.end();
    };
    std::vector<WorldRow> rows;
    bool shown = false;
    for (const Entry& e : r.value) {
      rows.push_back({e.rank, e.name, e.score, e.stage, e.game, isOwn(e.game)});
      shown = shown || rows.back().own;
    }
    std::string place;
    // Fewer than kTopEntries rows means the whole board has been read, so there are no lower pages
    // to search.
    if (!shown && !own.empty() && static_cast<int>(r.value.size()) == kTopEntries)
      place = OwnPlace(client, board, period, own);
    std::lock_guard<std::mutex> lock(mutex_);
    Board& b = boards_[key];
    b.asking = false;
    b.state = WorldState::Shown;
    b.rows = std::move(rows);
    b.place = std::move(place);
  });
}

std::string Desk::OwnPlace(WorldClient& client, int board, WorldPeriod period,
                           const std::vector<std::string>& own) {
  // The pages below the rows shown, best first: the first of the player's is the best place.
  for (int offset = kTopEntries; offset < kOwnPlaceDepth; offset += kPageEntries) {
    auto r = client.Ranking(board, offset, std::min(kPageEntries, kOwnPlaceDepth - offset), period);
    // A failed page only costs the place line; the rows already read are still shown.
    if (!r.ok()) return "";
    for (const Entry& e : r.value)
      if (std::find(own.begin(), own.end(), e.game) != own.end())
        return platform::messages::WorldOwnPlace(e.rank, e.score);
    if (static_cast<int>(r.value.size()) < kPageEntries) break;  // the board's end
  }
  // Not on the board as far as it was read (or hidden, or waiting for review).
  return platform::messages::WorldOwnBeyond(kOwnPlaceDepth);
}

// Copies what is known and asks the service for nothing; a board that Show has not yet asked for
// reads as connecting.
WorldView Desk::View(int board, WorldPeriod period) {
  std::lock_guard<std::mutex> lock(mutex_);
  WorldView v;
  if (settings_.address.empty()) {
    v.state = WorldState::NoAddress;
  } else if (!settings_.on) {
    v.state = WorldState::Off;
  } else {
    v.outcome = outcome_;
    auto it = boards_.find({board, period});
    if (it != boards_.end()) {
      v.state = it->second.state;
      v.rows = it->second.rows;
      v.place = it->second.place;
    } else {
      v.state = WorldState::Connecting;
    }
  }
  return v;
}

void Desk::Toggle() {
  Settings s;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (settings_.address.empty()) return;
    settings_.on = !settings_.on;
    boards_.clear();
    periods_.reset();
    s = settings_;
  }
  std::string error;
  // The switch holds for this run even when the file cannot be written.
  if (!file_.Save(s, &error)) Say("world ranking setting not saved: " + error);
}

WorldSetup Desk::Setup() {
  const Settings s = settings();
  return {s.on, s.address, s.name};
}

// Both checks come before anything is stored, so a refused address or name leaves the settings as
// they were. An empty string means success. After a failed save the new settings still apply to
// this run.
std::string Desk::Change(const WorldSetup& setup) {
  std::string why;
  if (!setup.address.empty() && !SettingsFile::CheckAddress(setup.address, &why)) {
    Say("world ranking: address refused: " + why);
    return platform::messages::kWorldBadAddress;
  }
  platform::AnsiString name;
  if (!setup.name.empty() &&
      !SettingsFile::NameFromUtf8(platform::ToUtf8(setup.name), name, &why)) {
    Say("world ranking: name refused: " + why);
    return platform::messages::kWorldBadName;
  }
  Settings s;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (setup.address != settings_.address) {
      boards_.clear();
      periods_.reset();
    }
    // Without an address the ranking cannot be on, whatever the caller asked for.
    settings_ = {setup.on && !setup.address.empty(), setup.address, name};
    s = settings_;
  }
  if (file_.Save(s, &why)) return "";
  Say("world ranking setting not saved: " + why);
  return platform::messages::kWorldNotSaved;
}

std::string Desk::Watch(const std::string& game) {
  const Settings s = settings();
  if (!s.on || s.address.empty()) return "世界ランキングはオフです";
  WorldClient client(http_, s.address);
  client.timeoutMs = kReadTimeoutMs;
  auto r = client.Replay(game);
  if (!r.ok()) return "リプレイを受け取れません: " + r.error;
  if (!watchReplay) return "リプレイを再生できません";
  return watchReplay(r.value);
}

std::optional<std::uint32_t> Desk::SeedAtPress(int difficulty) {
  Settings s;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Cleared before anything can fail, so a game without an issue of its own cannot be sent under
    // the previous game's id.
    issued_.reset();
    s = settings_;
  }
  if (!s.on || s.address.empty()) return std::nullopt;
  WorldClient client(http_, s.address);
  client.timeoutMs = kSeedTimeoutMs;
  auto r = client.NewGame(difficulty);
  if (!r.ok()) {
    Say("world ranking: no game issued, this one stays at home: " + r.error);
    Tell(platform::messages::WorldNotIssued());
    return std::nullopt;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // The time is taken after the answer; Finished hands it to the pending file, where the result's
  // one-day life counts from it.
  issued_ = Issued{r.value.id, r.value.seed, difficulty, now_()};
  return r.value.seed;
}

void Desk::DailyAtPress(std::uint32_t seed) {
  Settings s;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    issued_.reset();
    s = settings_;
  }
  if (!s.on || s.address.empty()) return;
  // An archive play is never the board's: nothing is asked for it.
  const std::int32_t day = learn::DayOfSeed(seed);
  if (day == 0 || day != learn::DayAt(now_())) return;
  WorldClient client(http_, s.address);
  client.timeoutMs = kSeedTimeoutMs;
  auto r = client.NewDailyGame();
  if (!r.ok()) {
    Say("world ranking: no daily game issued, this one stays at home: " + r.error);
    Tell(platform::messages::WorldNotIssued());
    return;
  }
  // The day's state is the game's own: a service on another day (its clock, or a rule of its
  // own) cannot rank this game, which plays on at home.
  if (r.value.seed != seed) {
    Say("world ranking: the service's day is #" + std::to_string(r.value.day) + ", this game's #" +
        std::to_string(day) + ": it stays at home");
    Tell(platform::messages::WorldOtherDay());
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // The daily board stands in for the difficulty, so Finished must be called with kWorldDailyBoard
  // to match this game.
  issued_ = Issued{r.value.id, r.value.seed, kWorldDailyBoard, now_()};
}

void Desk::Finished(int difficulty, std::uint32_t seed, const platform::AnsiString& enteredName,
                    const std::string& replay) {
  Settings s;
  std::optional<Issued> game;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    s = settings_;
    if (issued_ && issued_->difficulty == difficulty && issued_->seed == seed) game = issued_;
    // Cleared whether it matched or not: an issued game is good for one finish.
    issued_.reset();
  }
  if (!s.on || s.address.empty()) return;
  const platform::AnsiString name = enteredName.empty() ? s.name : enteredName;
  if (game && name.empty()) {
    Say("world ranking: a game that did not rank at home is sent only under name= in " +
        std::string(SettingsFile::kFileName));
    Tell(platform::messages::WorldNoName());
    game.reset();
  }
  if (game) {
    // Kept first, so a close before the send loses nothing; the send empties the file.
    std::string error;
    // This lock must end with the block, because Run may call SendPending on this same thread,
    // which takes it again.
    std::lock_guard<std::mutex> lock(pendingMutex_);
    if (!pending_.Add(game->id, name, replay, game->at, &error, game->difficulty))
      Say("world ranking: the game could not be kept to send: " + error);
  }
  // Queued even when this game is not sent, so each finished game also retries the results kept
  // earlier.
  Run([this, s] {
    WorldClient client(http_, s.address);
    client.timeoutMs = kSendTimeoutMs;
    SendPending(client);
  });
}

void Desk::SendPending(WorldClient& client) {
  PendingResults::Report report;
  {
    // Held through the whole send, so that Finished cannot add a result while SendAll is working
    // on the same file.
    std::lock_guard<std::mutex> lock(pendingMutex_);
    report = pending_.SendAll(client);
    // The player's own games, for their places on the boards.
    std::vector<SentGames::Game> ranked;
    for (const Outcome& o : report.sent)
      if (o.board != 0) ranked.push_back({o.game, o.board, now_()});
    std::string error;
    if (!ranked.empty() && !sent_.Add(ranked, &error))
      Say("world ranking: the games sent could not be noted: " + error);
  }
  // Each Tell replaces the one before, so the last that applies is what the scene shows: with two
  // sent and one kept, the player reads the kept message, while the terminal gets all three lines.
  for (const Outcome& o : report.sent) {
    Say("world ranking: sent, place " + std::to_string(o.rank) + " with " +
        std::to_string(o.score));
    Tell(platform::messages::WorldSent(o.rank, o.score));
  }
  if (report.dropped) {
    Say("world ranking: " + std::to_string(report.dropped) +
        " game(s) refused by the service or past their day");
    // With no refusals, all that was dropped had passed its day. Otherwise the latest refusal's
    // reason is shown, even if others expired.
    Tell(report.refusals.empty() ? platform::messages::WorldExpired()
                                 : platform::messages::WorldRefused(report.refusals.back()));
  }
  if (report.kept) {
    Say("world ranking: " + std::to_string(report.kept) +
        " game(s) kept until the service answers");
    Tell(platform::messages::WorldKept(report.kept));
  }
  if (!report.sent.empty()) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Forgets the boards read before the send, so the next Show asks at once instead of waiting
    // out kFreshS.
    boards_.clear();
  }
}

}  // namespace world

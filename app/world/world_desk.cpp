#include "app/world/world_desk.h"

#include <utility>

#include "platform/messages.h"

namespace world {

namespace {

constexpr int kTopEntries = 10;

}  // namespace

Desk::Desk(platform::FileStore& files, platform::HttpClient& http, Clock now, bool background)
    : files_(files), http_(http), now_(now), file_(files), pending_(files, now) {
  if (background) thread_ = std::thread([this] { Loop(); });
}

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

void Desk::Show(int difficulty) {
  Settings s;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    s = settings_;
    Board& b = boards_[difficulty];
    if (!s.on || s.address.empty() || b.asking) return;
    if (b.state == WorldState::Shown && now_() - b.at < kFreshS) return;
    b.asking = true;
    b.at = now_();
    if (b.state != WorldState::Shown) b.state = WorldState::Connecting;
  }
  Run([this, s, difficulty] {
    WorldClient client(http_, s.address);
    client.timeoutMs = kReadTimeoutMs;
    auto r = client.Ranking(difficulty, 0, kTopEntries);
    if (!r.ok()) Say("world ranking: " + r.error);
    std::lock_guard<std::mutex> lock(mutex_);
    Board& b = boards_[difficulty];
    b.asking = false;
    if (!r.ok()) {
      b.state = WorldState::Unreachable;
      b.rows.clear();
      return;
    }
    b.state = WorldState::Shown;
    b.rows.clear();
    for (const Entry& e : r.value) b.rows.push_back({e.rank, e.name, e.score, e.stage, e.game});
  });
}

WorldView Desk::View(int difficulty) {
  std::lock_guard<std::mutex> lock(mutex_);
  WorldView v;
  if (settings_.address.empty()) {
    v.state = WorldState::NoAddress;
  } else if (!settings_.on) {
    v.state = WorldState::Off;
  } else {
    v.outcome = outcome_;
    auto it = boards_.find(difficulty);
    if (it != boards_.end()) {
      v.state = it->second.state;
      v.rows = it->second.rows;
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
    s = settings_;
  }
  std::string error;
  if (!file_.Save(s, &error)) Say("world ranking setting not saved: " + error);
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
  issued_ = Issued{r.value.id, r.value.seed, difficulty, now_()};
  return r.value.seed;
}

void Desk::Finished(int difficulty, std::uint32_t seed, const platform::AnsiString& enteredName,
                    const std::string& replay) {
  Settings s;
  std::optional<Issued> game;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    s = settings_;
    if (issued_ && issued_->difficulty == difficulty && issued_->seed == seed) game = issued_;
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
    std::lock_guard<std::mutex> lock(pendingMutex_);
    if (!pending_.Add(game->id, name, replay, game->at, &error))
      Say("world ranking: the game could not be kept to send: " + error);
  }
  Run([this, s] {
    WorldClient client(http_, s.address);
    client.timeoutMs = kSendTimeoutMs;
    SendPending(client);
  });
}

void Desk::SendPending(WorldClient& client) {
  PendingResults::Report report;
  {
    std::lock_guard<std::mutex> lock(pendingMutex_);
    report = pending_.SendAll(client);
  }
  for (const Outcome& o : report.sent) {
    Say("world ranking: sent, place " + std::to_string(o.rank) + " with " +
        std::to_string(o.score));
    Tell(platform::messages::WorldSent(o.rank, o.score));
  }
  if (report.dropped) {
    Say("world ranking: " + std::to_string(report.dropped) +
        " game(s) refused by the service or past their day");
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
    boards_.clear();
  }
}

}  // namespace world

// Program entry of the browser edition. The page has fetched the fonts and the title's picture
// into /game/ (the other pictures follow there after the first frame) and put the stored
// settings-and-ranking file into /save/. A tab may close at any
// moment, so the table is saved whenever the game changes it, not only at close.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "app/Unit1.h"
#include "app/page_world.h"
#include "app/program.h"
#include "game_facts.h"
#include "platform/application.h"
#include "platform/files.h"
#include "platform/page.h"
#include "platform/text.h"
#include "replay/format.h"
#include "replay/game.h"
#include "replay/shelf.h"

namespace {

// A replay file the page asked to watch; it plays from the game's own loop, after a picture.
std::string pendingWatch;
bool watching = false;

bool MayWatch(Scene scene) {
  return SceneRowOf(scene).mayWatch;
}

// Runs a watch with the page told, and with the recorder's and the table's hooks held off.
std::string Watching(const std::function<std::string()>& watch) {
  watching = true;
  platform::web::SetReplaying(true);
  std::string said = watch();
  watching = false;
  platform::web::SetReplaying(false);
  return said;
}

// Plays the file asked for in the picture; one that cannot be played gets the game's error box
// with the reason, and the game goes on.
void WatchPending() {
  const std::string path = std::move(pendingWatch);
  pendingWatch.clear();
  std::string bytes, reason;
  replay::Replay game;
  std::string message;
  if (!replay::ReadReplayFile(platform::Files(), path, bytes, reason) ||
      !replay::Decode(bytes, game, reason)) {
    message = "リプレイファイルとして読めません。\n(" + reason + ")";
  } else if (game.identity != replay::GameIdentity()) {
    message = "このリプレイは別の版の問題か決まりで遊ばれたため、再生できません。";
  } else {
    reason = Watching([&game] { return replay::WatchHere(game); });
    if (!reason.empty()) message = "リプレイを最後まで再生できませんでした。\n(" + reason + ")";
  }
  if (!message.empty() && platform::Application) platform::Application->ShowMessageText(message);
}

const char* const kWatchNotNow = "リプレイはタイトル画面かランキング画面で再生できます。";

// A replay of the world ranking, started from the frame loop once the page asked for it.
std::optional<replay::Replay> toWatch;

void WatchRequested() {
  const replay::Replay r = std::move(*toWatch);
  toWatch.reset();
  if (!MayWatch(Form1->scene)) return platform::web::WatchEnded(kWatchNotNow);
  const std::string reason = Watching([&r] { return replay::WatchHere(r); });
  platform::web::WatchEnded(reason.empty() ? "" : "再生できませんでした (" + reason + ")。");
}

}  // namespace

// The page hands a replay file (a path in the program's file system) to be played: 0 when it
// will play at the next picture, 1 while a game is being played, 2 while a replay plays.
extern "C" int mk_watch_replay(const char* path) {
  if (watching) return 2;
  if (!Form1 || !MayWatch(Form1->scene)) return 1;
  pendingWatch = path;
  return 0;
}

int main() {
  auto recorded = replay::RecordGames(platform::web::CreateWebBackend("/game/"));
  replay::RecordingBackend* recorder = recorded.get();
  platform::SetBackend(std::move(recorded));
  // Each ranked game's replay in /save/ beside the table; the page stores files by base name,
  // hence a prefix instead of a folder. One that cannot be kept costs nothing else.
  replay::Shelf shelf(platform::Files(), facts::kReplayShelfPrefix);
  // The world ranking's game being played, when the page had one ready for the difficulty.
  std::optional<IssuedGame> worldGame;
  recorder->seedAtPress = [&worldGame](int difficulty) -> std::optional<std::uint32_t> {
    const auto taken = platform::web::TakeIssuedGame(difficulty);
    worldGame = taken ? ParseIssuedGame(*taken) : std::nullopt;
    if (!worldGame) return std::nullopt;
    return worldGame->seed;
  };
  // A watched game is no game of the player's: it keeps no replay and saves no table.
  recorder->onFinished = [&shelf, &worldGame](const replay::Replay& game) {
    if (watching) return;
    std::string error;
    if (!shelf.Keep(game, error))
      std::fprintf(stderr, "見極王: replay not kept: %s\n", error.c_str());
    auto issued = std::exchange(worldGame, std::nullopt);
    // A game an error sent back to the title has no result to rank.
    if (!issued || game.outcome.ending == replay::Ending::Title) return;
    platform::web::OfferResult(
        ResultFields({issued->id, game.start.difficulty, game.outcome.score, game.outcome.stage,
                      game.outcome.rank, platform::ToUtf8(game.outcome.name)}),
        replay::Encode(game));
  };
  platform::web::SetWatchHandler([](const std::string& path) -> std::string {
    std::string bytes, reason;
    if (!replay::ReadReplayFile(*platform::CreatePosixFiles(), path, bytes, reason))
      return "リプレイのファイルを読めません。";
    replay::Replay r;
    if (!replay::Decode(bytes, r, reason)) return "リプレイとして読めません (" + reason + ")。";
    if (!Form1 || !MayWatch(Form1->scene) || watching) return kWatchNotNow;
    toWatch = std::move(r);
    return "";
  });
  SetRankingResetHook([&shelf] { shelf.Clear(); });
  // Keys 1 to 3 on a ranking page, as on the desktop.
  SetReplayWatcher(
      [kept = replay::ShelfWatcher(shelf)](int difficulty, int place, std::int32_t score) {
        return Watching([&] { return kept(difficulty, place, score); });
      });
  SetTableSaver([] {
    if (platform::Application && Form1 && !watching) {
      platform::Application->Guarded([] { Form1->WriteDataFile(); });
    }
  });
  // Looked at once a frame; the page hears of it only when it changes.
  platform::web::SetFrameHook([] {
    static std::string said;
    if (!Form1) return;
    if (!pendingWatch.empty() && !watching) {
      if (MayWatch(Form1->scene)) WatchPending();
      pendingWatch.clear();
      return;
    }
    if (toWatch && !watching) return WatchRequested();
    // The busy scene says nothing: the line keeps what it said before.
    const auto status = SceneRowOf(Form1->scene).status;
    if (!status) return;
    const std::string line = status(*Form1);
    const std::string now = (watching ? "リプレイ再生中: " : "") + line;
    if (now == said) return;
    said = now;
    platform::web::SetStatusLine(now);
  });
  int code = RunApplication();
  platform::web::SetFrameHook(nullptr);
  platform::web::SetWatchHandler(nullptr);
  SetTableSaver(nullptr);
  SetReplayWatcher(nullptr);
  SetRankingResetHook(nullptr);
  platform::web::PageEnded();
  return code;
}

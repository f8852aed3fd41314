// Program entry of the browser edition. The page has fetched the fonts and the title's picture
// into /game/ (the other pictures follow there after the first frame) and put the stored
// settings-and-ranking file into /save/. A tab may close at any
// moment, so the table is saved whenever the game changes it, not only at close.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/Unit1.h"
#include "app/page_world.h"
#include "app/program.h"
#include "game/geometry.h"
#include "game/learn_daily.h"
#include "game/learn_practice.h"
#include "game/learn_review.h"
#include "game_facts.h"
#include "platform/application.h"
#include "platform/files.h"
#include "platform/page.h"
#include "platform/text.h"
#include "replay/format.h"
#include "replay/game.h"
#include "replay/review_json.h"
#include "replay/shelf.h"

namespace {

// The box of a grid glyph at the game's 16-point face, about 22 pixels square: the page aims a
// tap at its middle.
constexpr int kGlyphSize = 22;

// Where a finger's tap should land in the scene: the menu's items, or the grid's cells.
void TellTouchTargets(const TForm1& f) {
  static Scene told = Scene::None;
  if (f.scene == told) return;
  told = f.scene;
  std::vector<int> boxes;
  const Highlight highlight = SceneRowOf(f.scene).highlight;
  if (highlight == Highlight::TitleMenu || highlight == Highlight::SettingsMenu) {
    for (int item = 1;; ++item) {
      const platform::TRect r = f.MenuItemBox(f.scene, item);
      if (r.Right <= r.Left) break;
      boxes.insert(boxes.end(), {r.Left, r.Top, r.Right, r.Bottom});
    }
    return platform::web::SetTouchTargets(boxes, 0, 0, 0);
  }
  if (highlight == Highlight::Grid) {
    // The first cell's glyph box: the page aims at its middle, pitch by pitch.
    const platform::TPoint o = geometry::CellOrigin(0);
    boxes = {o.x, o.y, o.x + kGlyphSize, o.y + kGlyphSize};
    return platform::web::SetTouchTargets(boxes, geometry::kCellPitch, geometry::kColumns,
                                          geometry::kRows);
  }
  platform::web::SetTouchTargets(boxes, 0, 0, 0);
}

// A replay file the page asked to watch; it plays from the game's own loop, after a picture.
std::string pendingWatch;
bool watching = false;

bool MayWatch(Scene scene) {
  return SceneRowOf(scene).mayWatch;
}

// Why a replay file cannot be read, in the player's words; the reader's own words go to the
// console for whoever needs them.
std::string UnreadableReplay(const std::string& reason) {
  std::fprintf(stderr, "見極王: replay not read: %s\n", reason.c_str());
  auto starts = [&reason](const char* with) { return reason.rfind(with, 0) == 0; };
  if (starts("empty")) return "空のファイルです。";
  if (starts("file too large")) return "大きすぎるファイルです。";
  if (starts("not a replay")) return "見極王のリプレイファイルではありません。";
  if (starts("unknown version")) return "この版の見極王では読めない形式です。";
  if (starts("bad checksum")) return "ファイルが壊れています (中身が記録された時と違います)。";
  if (starts("truncated") || starts("bytes after"))
    return "ファイルが途中で切れているか、余分なデータが付いています。";
  return "ファイルの中身が壊れています。";
}

// Why a replay stopped before its end, likewise.
std::string UnfinishedReplay(const std::string& reason) {
  std::fprintf(stderr, "見極王: replay stopped: %s\n", reason.c_str());
  if (reason.rfind("unknown stage sets", 0) == 0)
    return "このリプレイは別の版の問題か決まりで遊ばれたため、再生できません。";
  return "記録と同じように進まなかったため、最後まで再生できませんでした。";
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
    message = "リプレイファイルとして読めません。\n" + UnreadableReplay(reason);
  } else if (game.identity != replay::GameIdentity()) {
    message = "このリプレイは別の版の問題か決まりで遊ばれたため、再生できません。";
  } else {
    reason = Watching([&game] { return replay::WatchHere(game); });
    if (!reason.empty()) message = UnfinishedReplay(reason);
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
  platform::web::WatchEnded(reason.empty() ? "" : UnfinishedReplay(reason));
}

// The review panel: the last finished game's head, its stages being the form's. The page's
// requests (another language, the flash cards) wait for the next picture, as a watch does.
std::optional<replay::ReviewHead> reviewed;
int askedLanguage = -1;
int askedCards = -1;  // 0 this game's pairs, 1 the drill list

replay::ReviewHead HeadOf(const replay::Replay& game) {
  const int d = game.start.difficulty;
  replay::ReviewHead head{game.start.practice, d, game.outcome.score, game.outcome.stage, ""};
  if (!game.start.practice) {
    if (d >= 1 && d <= 3) head.title = facts::kDifficultyNames[d - 1];
  } else if (d == learn::kDailyLevel) {
    head.title = "毎日の問題 #" + std::to_string(Form1->practice.day);
  } else {
    head.title = std::string("練習 ") + PracticeLevelName(d);
  }
  return head;
}

// The learners' data follows the pictures: a game over before it came is reviewed once it is
// there, rather than the game held up for it (or stopped by a failed fetch nobody asked for).
bool reviewWaits = false;
bool LearnDataHere() {
  platform::LateFiles* late = platform::Late();
  if (!late) return true;
  for (const char* name : {learn::kPairsFile, learn::kFactsFile}) {
    if (late->Pending(Form1->baseDir + name)) return false;
  }
  return true;
}

// The meanings in the language kept with the practice file, as the review scene shows them.
void SendReview() {
  if (!reviewed || !Form1 || !Form1->reviewStages) return;
  reviewWaits = !LearnDataHere();
  if (reviewWaits) return;
  Form1->LoadPracticeRecord();
  static const learn::Library kNoData;
  const learn::Library* library = Form1->PracticeLibrary();
  platform::web::ReviewReady(replay::ReviewJson(*reviewed, *Form1->reviewStages,
                                                library ? *library : kNoData,
                                                Form1->practiceRecord->language));
}

// The panel's pictures of the pairs, as the review scene draws them, each named as the panel
// looks it up, at the size of its canvas (index.html). Drawn once, when the game is over and its
// recording closed: no language changes them, and the frame hook never draws them mid-game.
void SendReviewPictures() {
  if (!Form1 || !Form1->reviewStages) return;
  constexpr int kGap = 8;
  platform::TBitmap b;
  b.SetWidth(2 * kMarkedBox + kGap);
  b.SetHeight(kMarkedBox);
  std::set<std::string> sent;
  for (const learn::StageReview& s : *Form1->reviewStages) {
    const std::string name = s.odd + "\t" + s.common;
    if (!sent.insert(name).second) continue;
    platform::TCanvas& c = b.Canvas();
    c.Brush.Style = platform::bsSolid;
    c.Brush.Color = platform::clGray;
    c.FillRect({0, 0, b.Width(), b.Height()});
    PaintMarkedPair(c, 0, kMarkedBox + kGap, 0, s.odd, s.common);
    platform::web::ReviewPicture(name, b.Width(), b.Height(), b.Pixels());
  }
}

void TakeReviewRequests() {
  if (reviewWaits) SendReview();
  if (askedLanguage >= 0) {
    Form1->LoadPracticeRecord();
    Form1->practiceRecord->language = static_cast<learn::Language>(askedLanguage);
    askedLanguage = -1;
    Form1->SavePracticeRecord();
    SendReview();
  }
  if (askedCards >= 0) {
    // Written into /save/ as the review scene's E and D write them; the page downloads them.
    Form1->ExportCards(askedCards == 1);
    askedCards = -1;
  }
}

}  // namespace

// The page's review panel asks for the meanings in another language (0 English, 1 French,
// 2 Spanish, 3 Portuguese), kept with the practice file: 0 when taken, 1 when no such one.
extern "C" int mk_review_language(int language) {
  if (language < 0 || language >= learn::kLanguages) return 1;
  askedLanguage = language;
  return 0;
}

// The page's review panel asks for flash cards: 0 the last game's pairs, 1 the drill list.
extern "C" int mk_review_cards(int drillList) {
  if (drillList != 0 && drillList != 1) return 1;
  askedCards = drillList;
  return 0;
}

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
  // Only today's first play of the day's set goes, as on the desktop: a second is played from
  // memory of the first's grids.
  bool firstOfToday = false;
  recorder->dailyAtPress = [&firstOfToday](std::uint32_t) {
    firstOfToday = Form1 && Form1->FirstPlayOfToday();
  };
  // A watched game is no game of the player's: it keeps no replay and saves no table.
  recorder->onFinished = [&shelf, &worldGame, &firstOfToday](const replay::Replay& game) {
    if (watching) return;
    std::string error;
    if (!shelf.Keep(game, error))
      std::fprintf(stderr, "見極王: replay not kept: %s\n", error.c_str());
    auto issued = std::exchange(worldGame, std::nullopt);
    // A game an error sent back to the title has no result to rank, share or review.
    if (game.outcome.ending == replay::Ending::Title) return;
    reviewed = HeadOf(game);
    SendReviewPictures();
    SendReview();
    if (game.start.practice && game.start.difficulty == learn::kDailyLevel) {
      if (!Form1) return;
      platform::web::DailyFinished(Form1->daily.share);
      // Taken at the end, since the day gives the grids: only a game of today, under a daily
      // game the service issued on the same grids.
      const std::int32_t day = DayToSend(game.start.seed, Form1->daily.today);
      if (!day || !std::exchange(firstOfToday, false)) return;
      const auto taken = platform::web::TakeIssuedGameFor(learn::kDailyLevel, game.start.seed);
      const auto daily = taken ? ParseIssuedGame(*taken) : std::nullopt;
      if (!daily || daily->seed != game.start.seed) return;
      platform::web::OfferResult(ResultFields({daily->id, learn::kDailyLevel, game.outcome.score,
                                               game.outcome.stage, 0, "", day}),
                                 replay::Encode(game));
      return;
    }
    platform::web::GameFinished(game.start.difficulty, game.outcome.stage, game.outcome.score);
    if (!issued) return;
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
    if (!replay::Decode(bytes, r, reason))
      return "リプレイとして読めません。" + UnreadableReplay(reason);
    if (!Form1 || !MayWatch(Form1->scene) || watching) return kWatchNotNow;
    toWatch = std::move(r);
    return "";
  });
  SetRankingResetHook([&shelf] { shelf.SetAside(); });
  // Keys 1 to 3 on a ranking page, as on the desktop.
  SetReplayWatcher(
      [kept = replay::ShelfWatcher(shelf)](int difficulty, int place, std::int32_t score) {
        return Watching([&] { return kept(difficulty, place, score); });
      });
  SetTableSaver([] {
    if (!watching) SaveTable();
  });
  // Looked at once a frame; the page hears of it only when it changes.
  platform::web::SetFrameHook([] {
    static std::string said;
    if (!Form1) return;
    if (!pendingWatch.empty() && !watching) {
      // WatchPending takes the file it plays at once: one the page hands over while its error
      // box is open waits for the next picture rather than being dropped.
      if (MayWatch(Form1->scene))
        WatchPending();
      else
        pendingWatch.clear();
      return;
    }
    if (toWatch && !watching) return WatchRequested();
    if (!watching) TakeReviewRequests();
    TellTouchTargets(*Form1);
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

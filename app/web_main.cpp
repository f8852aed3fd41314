// Program entry of the browser edition. The page has fetched the pictures and fonts into
// /game/ and put the stored settings-and-ranking file into /save/. A tab may close at any
// moment, so the table is saved whenever the game changes it, not only at close.
#include <cstdio>
#include <string>
#include <utility>

#include "app/Unit1.h"
#include "app/program.h"
#include "platform/application.h"
#include "platform/files.h"
#include "platform/web/backend.h"
#include "replay/game.h"
#include "replay/shelf.h"

namespace {

std::string Difficulty(int d) {
  static const char* const names[] = {"鬼簡", "鬼凡", "鬼畜"};
  return d >= 1 && d <= 3 ? names[d - 1] : "";
}

// What a screen reader says of the game: scene, stage, score and time left, in a few words.
// Empty while a long action stands in the busy scene: the line keeps what it said before.
std::string StatusLine(const TForm1& f) {
  const PlayState& p = f.play;
  const std::string score = "得点 " + std::to_string(p.score);
  switch (f.scene) {
    case Scene::Title:
      return "タイトル画面";
    case Scene::Settings:
      return "設定画面";
    case Scene::SettingsRankingEasy:
      return "ランキング " + Difficulty(1);
    case Scene::SettingsRankingNormal:
      return "ランキング " + Difficulty(2);
    case Scene::SettingsRankingHard:
      return "ランキング " + Difficulty(3);
    case Scene::Play:
      return Difficulty(p.difficulty) + " ステージ " + std::to_string(p.stage) + "、" + score +
             "、残り " + std::to_string(p.timeLeft) + " 秒";
    case Scene::RankInFirst:
    case Scene::RankInSecond:
    case Scene::RankInThird:
      return "ランキング " + std::to_string(RankInPlace(f.scene) + 1) + " 位、" + score +
             "。名前を入力してください";
    case Scene::GameRankingEasy:
    case Scene::GameRankingNormal:
    case Scene::GameRankingHard:
      return "ゲーム終了、" + score + "。ランキング " + Difficulty(p.difficulty);
    case Scene::None:
    case Scene::Busy:
    case Scene::World:  // the page has its own world ranking beside the picture
      break;
  }
  return "";
}

}  // namespace

int main() {
  auto recorded = replay::RecordGames(platform::web::CreateWebBackend("/game/"));
  replay::RecordingBackend* recorder = recorded.get();
  platform::SetBackend(std::move(recorded));
  // Each ranked game's replay in /save/ beside the table; the page stores files by base name,
  // hence a prefix instead of a folder. One that cannot be kept costs nothing else.
  replay::Shelf shelf(platform::Files(), "replay-");
  recorder->onFinished = [&shelf](const replay::Replay& game) {
    std::string error;
    if (!shelf.Keep(game, error))
      std::fprintf(stderr, "見極王: replay not kept: %s\n", error.c_str());
  };
  SetRankingResetHook([&shelf] { shelf.Clear(); });
  SetTableSaver([] {
    if (platform::Application && Form1) {
      platform::Application->Guarded([] { Form1->WriteDataFile(); });
    }
  });
  // Looked at once a frame; the page hears of it only when it changes.
  platform::web::SetFrameHook([] {
    static std::string said;
    if (!Form1) return;
    const std::string now = StatusLine(*Form1);
    if (now.empty() || now == said) return;
    said = now;
    platform::web::SetStatusLine(now);
  });
  int code = RunApplication();
  platform::web::SetFrameHook(nullptr);
  SetTableSaver(nullptr);
  SetRankingResetHook(nullptr);
  platform::web::PageEnded();
  return code;
}

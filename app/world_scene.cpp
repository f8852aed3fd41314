// The world ranking's scene: the top entries of a difficulty from the installed panel, chosen
// by keys or a pad, a ranked game's replay a Return away.
#include <algorithm>

#include "app/Unit1.h"
#include "app/world_panel.h"
#include "game_facts.h"
#include "platform/context.h"

using namespace platform;

namespace {

// The installed panel, its context's.
struct Panel {
  WorldPanel* panel = nullptr;
};
WorldPanel*& PanelSlot() {
  return Current().Of<Panel>().panel;
}
const ContextGlobal<WorldPanel*, PanelSlot> gPanel{};

constexpr int kDifficulties = 3;
constexpr int kRowTop = 112;
constexpr int kRowStep = 31;

AnsiString Text(const std::string& utf8) {
  AnsiString out;
  return TrySjis(utf8, out) ? out : AnsiString("?");
}

AnsiString StatusText(WorldState s) {
  switch (s) {
    case WorldState::Off:
      return Sjis("オフ（Wキーでオン）");
    case WorldState::NoAddress:
      return Sjis("サーバーのアドレスが未設定です（mikiwame --world URL）");
    case WorldState::Connecting:
      return Sjis("通信中…");
    case WorldState::Unreachable:
      return Sjis("サーバーに接続できません");
    case WorldState::Shown:
      break;
  }
  return {};
}

}  // namespace

void SetWorldPanel(WorldPanel* panel) {
  gPanel = panel;
}

WorldPanel* InstalledWorldPanel() {
  return gPanel;
}

bool TForm1::WorldKey(Key k) {
  if (!gPanel) return false;
  if (scene == Scene::Title) {
    if (k != Key::W) return false;
    EnterWorld();
    return true;
  }
  if (scene != Scene::World) return false;
  switch (k) {
    case Key::Digit1:
    case Key::Digit2:
    case Key::Digit3:
      world.difficulty = 1 + static_cast<int>(k) - static_cast<int>(Key::Digit1);
      world.selected = 0;
      world.note.clear();
      gPanel->Show(world.difficulty);
      return true;
    case Key::W:
      gPanel->Toggle();
      world.note.clear();
      gPanel->Show(world.difficulty);
      return true;
    default:
      return false;
  }
}

void TForm1::EnterWorld() {
  if (!gPanel) return;
  scene = Scene::World;
  world.selected = 0;
  world.note.clear();
  gPanel->Show(world.difficulty);
}

void TForm1::WorldCommand(NavCommand c) {
  if (!gPanel) return;
  const WorldView v = gPanel->View(world.difficulty);
  const int last = static_cast<int>(v.rows.size()) - 1;
  switch (c) {
    case NavCommand::Left:
    case NavCommand::Right:
      world.difficulty =
          (world.difficulty - 1 + (c == NavCommand::Left ? kDifficulties - 1 : 1)) % kDifficulties +
          1;
      world.selected = 0;
      world.note.clear();
      gPanel->Show(world.difficulty);
      return;
    case NavCommand::Up:
      world.selected = world.selected > 0 ? world.selected - 1 : std::max(last, 0);
      return;
    case NavCommand::Down:
      world.selected = world.selected < last ? world.selected + 1 : 0;
      return;
    case NavCommand::First:
    case NavCommand::Top:
      world.selected = 0;
      return;
    case NavCommand::Last:
    case NavCommand::Bottom:
      world.selected = std::max(last, 0);
      return;
    case NavCommand::Act:
      break;
    case NavCommand::Back:
      return;
  }
  if (v.state != WorldState::Shown || world.selected > last) return;
  // The replay is asked for while the window waits: say so on screen first.
  world.note = "通信中…";
  ScrollBackground();
  DrawWorld();
  PresentFrame();
  const std::string why = gPanel->Watch(v.rows[world.selected].game);
  scene = Scene::World;
  world.note = why;
}

void TForm1::DrawWorld() {
  TCanvas& c = backBuffer->Canvas();
  c.Brush.Style = bsClear;
  c.Font.Color = clAqua;
  c.Font.Size = 32;
  c.TextOut(
      0, 0,
      Sjis(std::string("世界ランキング「") + facts::kDifficultyNames[world.difficulty - 1] + "」"));

  const WorldView v = gPanel ? gPanel->View(world.difficulty) : WorldView{};
  c.Font.Color = clWhite;
  c.Font.Size = 14;
  if (v.state != WorldState::Shown) {
    c.TextOut(20, 70, StatusText(v.state));
  } else if (v.rows.empty()) {
    c.TextOut(20, 70, Sjis("まだ記録がありません"));
  } else {
    c.TextOut(60, 80, "Rank");
    c.TextOut(150, 80, "Name");
    c.TextOut(380, 80, "Score");
    c.TextOut(520, 80, "Stage");
    const int shown = std::min<int>(static_cast<int>(v.rows.size()), 10);
    if (world.selected >= shown) world.selected = shown - 1;
    c.Font.Size = 18;
    for (int i = 0; i < shown; ++i) {
      const WorldRow& r = v.rows[i];
      const int y = kRowTop + kRowStep * i;
      c.Font.Color = i == world.selected ? clYellow : clWhite;
      if (i == world.selected) c.TextOut(30, y, Sjis("→"));
      c.TextOut(60, y, IntToStr(r.rank));
      c.TextOut(150, y, r.name);
      AnsiString score = IntToStr(r.score);
      while (score.size() <= 6) score.insert(0, "0");
      c.TextOut(380, y, score);
      c.TextOut(520, y, r.stage);
    }
  }
  c.Font.Size = 12;
  c.Font.Color = clWhite;
  if (!v.outcome.empty()) c.TextOut(20, 404, Text(v.outcome));
  if (!world.note.empty()) c.TextOut(20, 428, Text(world.note));
  c.TextOut(20, 452, Sjis("←→ 難易度　↑↓ 選択　Enter 再生　W オン/オフ　Esc 戻る　F1 ヘルプ"));
}

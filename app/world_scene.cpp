// The world ranking's scene: the top entries of a board from the installed panel (a difficulty
// or the day's set, over today, this week or all time), chosen by keys or a pad, a ranked
// game's replay a Return away; S (pad Y) turns it to the setup.
#include <algorithm>

#include "app/Unit1.h"
#include "app/world_panel.h"
#include "game_facts.h"
#include "platform/context.h"
#include "platform/messages.h"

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

// The boards in the order Left/Right steps through them.
constexpr int kBoards[] = {1, 2, 3, kWorldDailyBoard};
constexpr int kBoardCount = 4;
// The setup's rows: the switch, the address, the name.
constexpr int kOnRow = 0, kAddressRow = 1, kNameRow = 2;
constexpr int kSetupRows = kNameRow + 1;
// Where a field is typed: the name field's box, moved above the on-screen keyboard.
constexpr int kFieldLeft = 20, kFieldTop = 90, kFieldWidth = 600;
constexpr int kRowTop = 112;
constexpr int kRowStep = 28;  // ten rows of 18 pt end above the last send's line

// For notes, which can carry the service's error text: when it does not convert to code page 932,
// a single "?" stands for all of it.
AnsiString Text(const std::string& utf8) {
  AnsiString out;
  return TrySjis(utf8, out) ? out : AnsiString("?");
}

AnsiString StatusText(WorldState s) {
  switch (s) {
    case WorldState::Off:
      return Sjis("オフ（Wキーでオン）");
    case WorldState::NoAddress:
      return Sjis("サーバーのアドレスが未設定です（S で設定）");
    case WorldState::Connecting:
      return Sjis("通信中…");
    case WorldState::Unreachable:
      return Sjis("サーバーに接続できません");
    case WorldState::Older:
      return Sjis(platform::messages::kWorldOlder);
    case WorldState::Shown:
      break;
  }
  return {};
}

int BoardIndex(int board) {
  for (int i = 0; i < kBoardCount; ++i)
    if (kBoards[i] == board) return i;
  return 0;
}

// What the heading says of the period; nothing for all time, the board as it always was.
const char* PeriodWords(WorldPeriod p) {
  return p == WorldPeriod::Day ? "今日" : p == WorldPeriod::Week ? "今週" : "";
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
  if (k == Key::S && world.setup < 0) {
    world.setup = kOnRow;
    world.note.clear();
    return true;
  }
  if (world.setup >= 0) {
    if (k != Key::W) return false;
    gPanel->Toggle();
    world.note = gPanel->Setup().address.empty() ? platform::messages::kWorldNeedsAddress : "";
    return true;
  }
  switch (k) {
    case Key::Digit1:
    case Key::Digit2:
    case Key::Digit3:
      ShowWorldBoard(1 + static_cast<int>(k) - static_cast<int>(Key::Digit1), world.period);
      return true;
    case Key::D:
      ShowWorldBoard(kWorldDailyBoard, world.period);
      return true;
    case Key::P:
      // All time, then today, then this week.
      ShowWorldBoard(world.difficulty, world.period == WorldPeriod::All   ? WorldPeriod::Day
                                       : world.period == WorldPeriod::Day ? WorldPeriod::Week
                                                                          : WorldPeriod::All);
      return true;
    case Key::W:
      gPanel->Toggle();
      world.note.clear();
      gPanel->Show(world.difficulty, world.period);
      return true;
    default:
      return false;
  }
}

void TForm1::EnterWorld() {
  if (!gPanel) return;
  scene = Scene::World;
  world.setup = world.field = -1;
  world.selected = 0;
  world.note.clear();
  gPanel->Show(world.difficulty, world.period);
}

void TForm1::ShowWorldBoard(int board, WorldPeriod period) {
  world.difficulty = board;
  world.period = period;
  world.selected = 0;
  world.note.clear();
  gPanel->Show(board, period);
}

void TForm1::WorldCommand(NavCommand c) {
  if (!gPanel) return;
  if (world.setup >= 0) {
    WorldSetupCommand(c);
    return;
  }
  const WorldView v = gPanel->View(world.difficulty, world.period);
  const int last = static_cast<int>(v.rows.size()) - 1;
  switch (c) {
    case NavCommand::Left:
    case NavCommand::Right:
      ShowWorldBoard(
          kBoards[(BoardIndex(world.difficulty) + (c == NavCommand::Left ? kBoardCount - 1 : 1)) %
                  kBoardCount],
          world.period);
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

void TForm1::WorldSetupCommand(NavCommand c) {
  switch (c) {
    case NavCommand::Up:
    case NavCommand::Left:
      world.setup = (world.setup + kSetupRows - 1) % kSetupRows;
      return;
    case NavCommand::Down:
    case NavCommand::Right:
      world.setup = (world.setup + 1) % kSetupRows;
      return;
    case NavCommand::First:
    case NavCommand::Top:
      world.setup = 0;
      return;
    case NavCommand::Last:
    case NavCommand::Bottom:
      world.setup = kSetupRows - 1;
      return;
    case NavCommand::Back:
      world.setup = -1;
      world.note.clear();
      gPanel->Show(world.difficulty, world.period);
      return;
    case NavCommand::Act:
      break;
  }
  world.note.clear();
  if (world.setup == kOnRow) {
    WorldKey(Key::W);
  } else {
    OpenWorldField(world.setup);
  }
}

void TForm1::OpenWorldField(int row) {
  const WorldSetup s = gPanel->Setup();
  world.field = row;
  world.nameField = {Edit1.Left, Edit1.Top, Edit1.Width, Edit1.MaxLength};
  Edit1.Left = kFieldLeft;
  Edit1.Top = kFieldTop;
  Edit1.Width = kFieldWidth;
  if (row == kAddressRow) Edit1.MaxLength = WorldSetup::kAddressBytes;
  Edit1.SetVisible(true);
  Edit1.SetEnabled(true);
  Edit1.SetText(row == kAddressRow ? AnsiString(s.address) : s.name);
  Edit1.SetFocus();
}

void TForm1::CloseWorldField() {
  world.field = -1;
  Edit1.SetVisible(false);
  Edit1.SetEnabled(false);
  Edit1.SetText("");
  Edit1.Left = world.nameField.left;
  Edit1.Top = world.nameField.top;
  Edit1.Width = world.nameField.width;
  Edit1.MaxLength = world.nameField.maxLength;
}

void TForm1::WorldFieldKey(char& key) {
  const unsigned char k = static_cast<unsigned char>(key);
  if (k == 27) {
    key = 0;
    CloseWorldField();
    return;
  }
  if (k != 13) {
    // An address is plain ASCII without spaces; the name takes what the name field takes.
    if (world.field == kAddressRow && k != 8 && (k <= 0x20 || k >= 0x7F)) key = 0;
    return;
  }
  key = 0;
  WorldSetup s = gPanel->Setup();
  if (world.field == kAddressRow) {
    s.address = Edit1.Text();
  } else {
    s.name = Edit1.Text();
  }
  const std::string why = gPanel->Change(s);
  world.note = why.empty() ? platform::messages::kWorldSaved : why;
  // A refused address stays in the field to be put right.
  if (why.empty() || world.field != kAddressRow) CloseWorldField();
}

void TForm1::DrawWorldSetup() {
  TCanvas& c = backBuffer->Canvas();
  c.Brush.Style = bsClear;
  c.Font.Color = clAqua;
  c.Font.Size = 32;
  c.TextOut(0, 0, Sjis("世界ランキングの設定"));
  const WorldSetup s = gPanel ? gPanel->Setup() : WorldSetup{};
  c.Font.Size = 14;
  c.Font.Color = clWhite;
  const char* footer;
  if (world.field >= 0) {
    c.TextOut(20, 62,
              Sjis(world.field == kAddressRow ? "サーバーのアドレス（https://…）"
                                              : "ランクインしなかったゲームを送る名前"));
    if (nav.oskOpen) DrawPadKeyboard();
    footer = nav.oskOpen ? "A 入力　Start 決める　B 1字消す" : "Enter 決める　Esc やめる";
  } else {
    const AnsiString values[kSetupRows] = {
        Sjis(s.on ? "オン" : "オフ"), s.address.empty() ? Sjis("未設定") : Text(s.address),
        s.name.empty() ? Sjis("なし（ランクインしたゲームだけ送る）") : s.name};
    static const char* const labels[kSetupRows] = {"参加", "アドレス", "名前"};
    c.Font.Size = 18;
    for (int i = 0; i < kSetupRows; ++i) {
      const int y = kRowTop + 2 * kRowStep * i;
      c.Font.Color = i == world.setup ? clYellow : clWhite;
      if (i == world.setup) c.TextOut(30, y, Sjis("→"));
      c.TextOut(60, y, Sjis(labels[i]));
      c.TextOut(180, y, values[i]);
    }
    footer = "↑↓ 選択　Enter 切り替え・入力　Esc 戻る　F1 ヘルプ";
  }
  c.Font.Size = 12;
  c.Font.Color = clWhite;
  if (!world.note.empty()) c.TextOut(20, 428, Text(world.note));
  c.TextOut(20, 452, Sjis(footer));
}

void TForm1::DrawWorld() {
  if (world.setup >= 0) {
    DrawWorldSetup();
    return;
  }
  TCanvas& c = backBuffer->Canvas();
  c.Brush.Style = bsClear;
  c.Font.Color = clAqua;
  c.Font.Size = 32;
  const bool daily = world.difficulty == kWorldDailyBoard;
  c.TextOut(0, 0,
            Sjis(std::string("世界ランキング「") +
                 (daily ? "毎日" : facts::kDifficultyNames[world.difficulty - 1]) + "」" +
                 PeriodWords(world.period)));

  const WorldView v = gPanel ? gPanel->View(world.difficulty, world.period) : WorldView{};
  c.Font.Color = clWhite;
  c.Font.Size = 14;
  if (v.state != WorldState::Shown) {
    c.TextOut(20, 70, StatusText(v.state));
  } else if (v.rows.empty()) {
    c.TextOut(20, 70, Sjis("まだ記録がありません"));
  } else {
    // The player's place below the rows: between the heading and the rows, where the lines
    // under the rows are taken by the last send and the notes.
    if (!v.place.empty()) {
      c.Font.Size = 12;
      c.Font.Color = clLime;
      c.TextOut(20, 54, Text(v.place));
      c.Font.Size = 14;
      c.Font.Color = clWhite;
    }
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
      // The player's own games: a green star beside the place, the row green off the highlight.
      if (r.own) {
        c.Font.Color = clLime;
        c.TextOut(8, y, Sjis("★"));
      }
      c.Font.Color = i == world.selected ? clYellow : r.own ? clLime : clWhite;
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
  c.TextOut(20, 452,
            Sjis("←→ 表　P 期間　↑↓ 選択　Enter 再生　W オン/オフ　S 設定　Esc 戻る　F1 "
                 "ヘルプ"));
}

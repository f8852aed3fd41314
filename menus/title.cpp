// The title and settings scenes: drawing with the hover highlight, and their clicks.
#include <vector>

#include "app/Unit1.h"
#include "app/program.h"
#include "display/DisplayMode.h"
#include "game_facts.h"
#include "platform/system.h"

using namespace platform;

namespace {

// The hit rectangle is stored apart from the drawing position, so it does not follow the text if
// its wording or font size changes.
struct Entry {
  AnsiString text;
  int x, y;          // where the text stands (x unused on the title: centred)
  int hitX0, hitX1;  // inclusive bounds of the hit rectangle
  int hitY0, hitY1;
};

// Title entries in hoverItem order.
const std::vector<Entry>& TitleEntries() {
  // Built on the first call and then reused, so the texts are converted once. Position plus one is
  // the item number TitleClick switches on, so reordering these rows changes what a click does.
  static const std::vector<Entry> entries = {
      {Sjis(facts::kDifficultyNames[0]), 0, 240, 297, 348, 240, 263},
      {Sjis(facts::kDifficultyNames[1]), 0, 280, 297, 348, 280, 303},
      {Sjis(facts::kDifficultyNames[2]), 0, 320, 297, 348, 320, 343},
      {Sjis("設定"), 0, 360, 297, 348, 360, 383},
      {Sjis("終了"), 0, 400, 297, 348, 400, 423},
  };
  return entries;
}

// Settings labels in hoverItem order ("画面" is item 5 though it stands second).
const std::vector<Entry>& SettingsEntries() {
  // SettingsClick switches on these positions plus one, and DrawSettings picks its labels by
  // index, so a new row belongs at the end.
  static const std::vector<Entry> entries = {
      {Sjis("音楽"), 100, 200, 100, 151, 200, 223},
      {Sjis("ランキングを見る"), 100, 300, 100, 300, 300, 323},
      {Sjis("ランキング初期化"), 100, 350, 100, 300, 350, 373},
      {Sjis("戻る"), 100, 400, 100, 151, 400, 423},
      {Sjis("画面"), 100, 250, 100, 151, 250, 273},
  };
  return entries;
}

struct SettingsTexts {
  AnsiString heading = Sjis("設定");
  AnsiString on = Sjis("あり");
  AnsiString off = Sjis("なし");
  AnsiString full = Sjis("フル");
  AnsiString window = Sjis("ウィンドウ");
};

const SettingsTexts& Texts() {
  static const SettingsTexts texts;
  return texts;
}

// Both ends count: title item 1 covers y 240 to 263, item 2 starts at 280, and a pointer at 270
// hits neither.
bool Hits(const Entry& e, const TPoint& p) {
  return p.x >= e.hitX0 && p.x <= e.hitX1 && p.y >= e.hitY0 && p.y <= e.hitY1;
}

}  // namespace

void TForm1::DrawTitle() {
  TCanvas& c = backBuffer->Canvas();
  c.Brush.Style = bsClear;
  c.Font.Size = 90;
  c.Font.Color = clAqua;
  // Centred on the outer width, frame included, as the window has always done.
  const int W = Width();
  static const AnsiString logo = Sjis("見極王");
  c.TextOut((W - c.TextWidth(logo)) / 2, 30, logo);

  c.Font.Size = 20;
  c.Font.Color = clWhite;
  const auto& entries = TitleEntries();
  for (const Entry& e : entries) c.TextOut((W - c.TextWidth(e.text)) / 2, e.y, e.text);

  // Worked out afresh on each draw and read later by TitleClick, so a click acts on the entry
  // under the pointer at the last draw. 0 means none.
  hoverItem = 0;
  const TPoint m = ScreenToClient(GetCursorPos());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (Hits(entries[i], m)) {
      hoverItem = static_cast<int>(i) + 1;
      break;
    }
  }

  // The hovered entry is drawn a second time over its plain copy, now with a solid red background
  // behind the white text.
  c.Brush.Style = bsSolid;
  c.Brush.Color = clRed;
  if (hoverItem >= 1 && hoverItem <= 5) {
    const Entry& e = entries[hoverItem - 1];
    c.TextOut((W - c.TextWidth(e.text)) / 2, e.y, e.text);
  }
}

void TForm1::DrawSettings() {
  TCanvas& c = backBuffer->Canvas();
  const SettingsTexts& t = Texts();
  const auto& items = SettingsEntries();
  c.Brush.Style = bsClear;
  c.Font.Color = clAqua;
  c.Font.Size = 90;
  c.TextOut(0, 0, t.heading);

  c.Font.Color = clWhite;
  c.Font.Size = 20;
  c.TextOut(100, 200, items[0].text);
  c.TextOut(200, 200, t.on);
  c.TextOut(270, 200, t.off);
  c.TextOut(100, 250, items[4].text);
  c.TextOut(200, 250, t.full);
  c.TextOut(270, 250, t.window);
  c.TextOut(100, 300, items[1].text);
  c.TextOut(100, 350, items[2].text);
  c.TextOut(100, 400, items[3].text);

  // Both choices already stand in white; the current one is drawn again in yellow at the same
  // spot. Any value other than 1 marks the right-hand choice.
  c.Font.Color = clYellow;
  if (musicOn == 1) {
    c.TextOut(200, 200, t.on);
  } else {
    c.TextOut(270, 200, t.off);
  }
  if (fullScreen == 1) {
    c.TextOut(200, 250, t.full);
  } else {
    c.TextOut(270, 250, t.window);
  }

  hoverItem = 0;
  const TPoint m = ScreenToClient(GetCursorPos());
  // No early exit is needed, as the rectangles do not overlap and at most one can match.
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (Hits(items[i], m)) hoverItem = static_cast<int>(i) + 1;
  }

  c.Brush.Style = bsSolid;
  c.Brush.Color = clRed;
  // The font is still yellow from marking the choices, so white must be set again before the
  // highlight.
  c.Font.Color = clWhite;
  if (hoverItem >= 1 && hoverItem <= 5) {
    const Entry& e = items[hoverItem - 1];
    c.TextOut(e.x, e.y, e.text);
  }
}

TPoint TForm1::MenuItemPoint(Scene menuScene, int item) const {
  // Any scene whose highlight is not the title menu gets the settings entries.
  const auto& entries =
      SceneRowOf(menuScene).highlight == Highlight::TitleMenu ? TitleEntries() : SettingsEntries();
  // Items count from 1, as hoverItem does; the point returned for a bad number lies outside every
  // hit rectangle.
  if (item < 1 || item > static_cast<int>(entries.size())) return {-1, -1};
  const Entry& e = entries[item - 1];
  // Integer division keeps the centre inside the rectangle: title item 1 gives x (297 + 348) / 2 =
  // 322 and y (240 + 263) / 2 = 251.
  return {(e.hitX0 + e.hitX1) / 2, (e.hitY0 + e.hitY1) / 2};
}

TRect TForm1::MenuItemBox(Scene menuScene, int item) const {
  const auto& entries =
      SceneRowOf(menuScene).highlight == Highlight::TitleMenu ? TitleEntries() : SettingsEntries();
  if (item < 1 || item > static_cast<int>(entries.size())) return {0, 0, 0, 0};
  const Entry& e = entries[item - 1];
  // The stored bounds are inclusive while the box's right and bottom are one past the end, so
  // title item 1 becomes 297, 240, 349, 264: 52 wide and 24 high.
  return {e.hitX0, e.hitY0, e.hitX1 + 1, e.hitY1 + 1};
}

void TForm1::TitleClick() {
  switch (hoverItem) {
    case 1:
    case 2:
    case 3: {
      // The first three entries stand in difficulty order, so the item number serves directly as
      // the difficulty, 1 to 3.
      const int d = hoverItem;
      scene = Scene::Busy;  // clicks during the doors do nothing
      CloseDoors(d);
      StartStage();
      scene = Scene::Play;
      break;
    }
    case 4:
      scene = Scene::Settings;
      break;
    case 5:
      Close();
      break;
    default:
      break;
  }
}

void TForm1::SettingsClick() {
  switch (hoverItem) {
    case 1:
      musicOn = musicOn == 1 ? 0 : 1;
      TableChanged();
      break;
    case 2:
      scene = SettingsRankingOf(1);
      break;
    case 3:
      RankingReset();
      // The built-in rows go in before TableChanged is called, so it finds the new table and not
      // the old one.
      ResetRanking();
      TableChanged();
      break;
    case 4:
      scene = Scene::Title;
      break;
    case 5:
      ToggleScreen();
      break;
    default:
      break;
  }
}

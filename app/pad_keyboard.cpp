// The on-screen keyboard of the name field (and the world setup's fields, typed in the same box)
// for a player on a game controller. What it enters
// goes into the field as typed text does, under the same rules.
#include <algorithm>
#include <string>
#include <vector>

#include "app/Unit1.h"

using namespace platform;

namespace {

// Rows of each page, in UTF-8.
const char* const kLatin[] = {"ABCDEFGHIJK", "LMNOPQRSTUV", "WXYZabcdefg",
                              "hijklmnopqr", "stuvwxyz-._", "0123456789!"};
// Most kana rows hold ten keys and a few hold eleven, so a column that is valid on one row may not
// exist on the next. Moves and page switches have to clamp it.
const char* const kHiragana[] = {"あいうえおかきくけこ",   "さしすせそたちつてと",
                                 "なにぬねのはひふへほ",   "まみむめもやゆよわを",
                                 "らりるれろんーっゃゅょ", "がぎぐげござじずぜぞ",
                                 "だぢづでどばびぶべぼ",   "ぱぴぷぺぽぁぃぅぇぉ"};
const char* const kKatakana[] = {"アイウエオカキクケコ",   "サシスセソタチツテト",
                                 "ナニヌネノハヒフヘホ",   "マミムメモヤユヨワヲ",
                                 "ラリルレロンーッャュョ", "ガギグゲゴザジズゼゾ",
                                 "ダヂヅデドバビブベボ",   "パピプペポァィゥェォヴ"};
// An address's letters in place of the first page.
const char* const kAddress[] = {"abcdefghijk", "lmnopqrstuv", "wxyz0123456", "789:/.-_~?=",
                                "&%#@+ABCDEF", "GHIJKLMNOPQ", "RSTUVWXYZ[]"};
// Counts only the pages a player can switch between. The address letters are stored one past them,
// at index kPages, and are reached only through page 0.
constexpr int kPages = 3;
// The last row: the three pages, then space, delete and OK.
const char* const kControls[] = {"英数", "かな", "カナ", "空白", "削除", "OK"};
constexpr int kControlCount = 6;
// Positions in kControls. The entries before kSpaceKey, 0 to 2, double as page numbers, so
// reordering the row breaks page switching.
constexpr int kSpaceKey = 3, kDeleteKey = 4, kOkKey = 5;

// Right of the field and of the longest score, below the heading.
constexpr int kLeft = 306;
constexpr int kTop = 128;
constexpr int kKeyW = 30;
constexpr int kKeyH = 38;
constexpr int kColumns = 11;
// 30 * 11 / 6 = 55 exactly, so the six controls fill the width of eleven letter keys.
constexpr int kControlW = kKeyW * kColumns / kControlCount;

using Page = std::vector<std::vector<std::string>>;

// Cuts a row into one string per character by reading the length from each lead byte: あ starts
// with 0xE3, so three bytes are taken. Nothing checks the bytes that follow, so the rows must be
// well-formed UTF-8.
std::vector<std::string> SplitUtf8(const std::string& s) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

// The pages are built on the first call and kept in a static, so a returned reference stays valid
// after the page is switched.
const Page& PageRows(const TForm1& f, int page) {
  static const std::vector<Page> pages = [] {
    std::vector<Page> p(kPages + 1);
    for (const char* row : kLatin) p[0].push_back(SplitUtf8(row));
    for (const char* row : kHiragana) p[1].push_back(SplitUtf8(row));
    for (const char* row : kKatakana) p[2].push_back(SplitUtf8(row));
    for (const char* row : kAddress) p[kPages].push_back(SplitUtf8(row));
    return p;
  }();
  const bool address = f.scene == Scene::World && f.world.field == 1;
  return pages[static_cast<std::size_t>(address && page == 0 ? kPages : page)];
}

// A page with fewer rows keeps the position inside it; the controls stay the last row.
void ClampPadKeyboard(const TForm1& f, TForm1::NavState& nav) {
  const Page& rows = PageRows(f, nav.oskPage);
  const int chars = static_cast<int>(rows.size());
  // A row equal to chars is the control row. Row 7 of a kana page becomes 6 on the six-row Latin
  // page, which lands on its controls.
  nav.oskRow = std::min(nav.oskRow, chars);
  const int length =
      nav.oskRow == chars ? kControlCount : static_cast<int>(rows[nav.oskRow].size());
  nav.oskColumn = std::min(nav.oskColumn, length - 1);
}

// Another page: a position on the controls stays there.
void SwitchPage(const TForm1& f, TForm1::NavState& nav, int page) {
  // This has to be worked out before oskPage changes: the Latin controls are row 6, which on a
  // kana page is a letter row.
  const bool onControls = nav.oskRow == static_cast<int>(PageRows(f, nav.oskPage).size());
  nav.oskPage = page;
  if (onControls) nav.oskRow = static_cast<int>(PageRows(f, page).size());
  ClampPadKeyboard(f, nav);
}

}  // namespace

// Moves wrap round at the edges and fall through to the store at the end. Page changes, presses
// and deletion return early, because storing the old row and column would undo a page switch.
void TForm1::PadKeyboardCommand(NavCommand c) {
  const Page& rows = PageRows(*this, nav.oskPage);
  const int rowCount = static_cast<int>(rows.size()) + 1;  // the controls last
  const int controlRow = rowCount - 1;
  auto rowLength = [&](int r) {
    return r == controlRow ? kControlCount : static_cast<int>(rows[r].size());
  };
  int r = nav.oskRow, col = nav.oskColumn;
  switch (c) {
    case NavCommand::Up:
    case NavCommand::Down: {
      // Up adds rowCount - 1 rather than subtracting 1, so the remainder never goes negative: from
      // row 0 of 7, (0 + 6) % 7 gives 6, the controls.
      int next = (r + (c == NavCommand::Up ? rowCount - 1 : 1)) % rowCount;
      // A control key spans about two letter keys.
      if (r == controlRow) col *= 2;
      // Letter column 9 goes to control 4, and control 4 comes back to column 8. Control 5 gives
      // 10, which the clamp below cuts to 9 on a ten-key row.
      if (next == controlRow) col /= 2;
      r = next;
      col = std::min(col, rowLength(r) - 1);
      break;
    }
    case NavCommand::Left:
      col = (col + rowLength(r) - 1) % rowLength(r);
      break;
    case NavCommand::Right:
      col = (col + 1) % rowLength(r);
      break;
    case NavCommand::First:
      SwitchPage(*this, nav, (nav.oskPage + kPages - 1) % kPages);
      return;
    case NavCommand::Last:
      PadKeyboardNextPage();
      return;
    case NavCommand::Act:
      PadKeyboardPress();
      return;
    case NavCommand::Back: {
      // Deletion goes through the field's own key handling, so no copy of the text is kept here.
      Event del;
      del.type = Event::KeyDown;
      del.key = Key::Backspace;
      Edit1.HandleEvent(del);
      return;
    }
    default:
      break;
  }
  nav.oskRow = r;
  nav.oskColumn = col;
  ClampPadKeyboard(*this, nav);
}

void TForm1::PadKeyboardNextPage() {
  SwitchPage(*this, nav, (nav.oskPage + 1) % kPages);
}

void TForm1::PadKeyboardSpace() {
  Event space;
  space.type = Event::TextInput;
  space.text = " ";
  Edit1.HandleEvent(space);
}

void TForm1::PadKeyboardOk() {
  Event enter;
  enter.type = Event::KeyDown;
  enter.key = Key::Return;
  Edit1.HandleEvent(enter);
}

void TForm1::PadKeyboardPress() {
  const Page& rows = PageRows(*this, nav.oskPage);
  // The lookup below has no bounds check and relies on the position lying inside the page, as
  // ClampPadKeyboard leaves it.
  if (nav.oskRow < static_cast<int>(rows.size())) {
    Event text;
    text.type = Event::TextInput;
    text.text = rows[nav.oskRow][nav.oskColumn];
    Edit1.HandleEvent(text);
    return;
  }
  switch (nav.oskColumn) {
    case kSpaceKey:
      PadKeyboardSpace();
      break;
    case kDeleteKey:
      PadKeyboardCommand(NavCommand::Back);
      break;
    case kOkKey:
      PadKeyboardOk();
      break;
    default:
      // Controls 0 to 2 pass their column as the page number. Pressing かな on the Latin page moves
      // from row 6 to row 8, so the selection stays on the same control.
      SwitchPage(*this, nav, nav.oskColumn);
      break;
  }
}

void TForm1::DrawPadKeyboard() {
  TCanvas& c = backBuffer->Canvas();
  const Page& rows = PageRows(*this, nav.oskPage);
  const int rowCount = static_cast<int>(rows.size()) + 1;
  c.Brush.Style = bsSolid;
  c.Brush.Color = clBlack;
  // The panel grows with the page: seven rows of 38 on the Latin page, nine on a kana page, plus a
  // margin of 3 on each side.
  c.FillRect({kLeft - 3, kTop - 3, kLeft + kKeyW * kColumns + 3, kTop + kKeyH * rowCount + 3});
  c.Font.Size = 16;
  auto key = [&](int x, int y, int w, const std::string& utf8, bool selected, TColor colour) {
    const AnsiString text = Sjis(utf8);
    if (selected) {
      c.Brush.Style = bsSolid;
      c.Brush.Color = clRed;
      c.FillRect({x + 1, y + 1, x + w - 1, y + kKeyH - 1});
    }
    // Set after the red fill, which leaves the brush solid, so the text does not paint a
    // background over the key.
    c.Brush.Style = bsClear;
    c.Font.Color = colour;
    c.TextOut(x + (w - c.TextWidth(text)) / 2, y + (kKeyH - c.TextHeight(text)) / 2, text);
  };
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    for (int col = 0; col < static_cast<int>(rows[r].size()); ++col) {
      key(kLeft + kKeyW * col, kTop + kKeyH * r, kKeyW, rows[r][col],
          r == nav.oskRow && col == nav.oskColumn, clWhite);
    }
  }
  const int y = kTop + kKeyH * (rowCount - 1);
  for (int i = 0; i < kControlCount; ++i) {
    // Yellow marks the current page and red the selected key, and one control can show both. The
    // address letters count as page 0, so 英数 is yellow for them too.
    key(kLeft + kControlW * i, y, kControlW, kControls[i],
        nav.oskRow == rowCount - 1 && nav.oskColumn == i, i == nav.oskPage ? clYellow : clWhite);
  }
}

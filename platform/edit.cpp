/*
 * Implements a one-line text field whose text is kept as code page 932 bytes, with the caret as a
 * byte offset that moves by whole characters. Input events reach HandleEvent, which edits at the
 * caret; typed and pasted text is split into UTF-8 characters, converted one at a time, and
 * offered to the key handler before it goes in. Text an input method is still composing stays
 * apart from the field's text and is only painted. A refused character starts a timed red frame,
 * and Paint draws the whole field into a bitmap of its own before copying it to the canvas.
 */
#include <algorithm>

#include "platform/form.h"
#include "platform/system.h"

namespace platform {

namespace {

constexpr std::uint32_t kRefusedCueMs = 600;
constexpr std::uint32_t kCaretBlinkMs = 530;
constexpr int kTextLeft = 1;

// Length of the UTF-8 sequence that starts with byte c.
std::size_t Utf8Len(unsigned char c) {
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) return 2;
  if ((c & 0xF0) == 0xE0) return 3;
  if ((c & 0xF8) == 0xF0) return 4;
  // Stray continuation bytes and invalid lead bytes count as one, so loops stepping by this length
  // always advance.
  return 1;
}

// A pasted text as the field takes it: one line.
std::string OneLine(std::string text) {
  text.erase(std::remove_if(text.begin(), text.end(),
                            [](char c) { return c == '\r' || c == '\n' || c == '\t'; }),
             text.end());
  return text;
}

bool IsControl(unsigned char first) {
  return first < 0x20 || first == 0x7F;
}

// Never a character of code page 932 (nor of UTF-8): refused as any such character is.
constexpr char kRefusedByte = '\xFF';

}  // namespace

// Shortens a paste to what can still matter to a field of this limit. Each character sure to be
// refused becomes one byte that InsertUtf8 also refuses, so the red cue still appears.
std::string TEdit::PasteEquivalent(const std::string& utf8, int maxLength) {
  const std::string line = OneLine(utf8);
  if (maxLength <= 0) return line;
  // Once the characters kept could fill the field, it holds at least maxLength - 1 bytes
  // whatever it held before: a double-byte character can only be refused from there, and of
  // the single-byte ones only the first may still fit.
  std::string out;
  // Counts code page 932 bytes, not UTF-8 ones. With maxLength 5 and an empty field, three
  // double-byte characters are all kept (offered 2, 4, 6), though the third will not fit after 4
  // bytes; one single-byte character then still can, and a second cannot.
  std::size_t offered = 0;
  bool lastSingleSeen = false;
  for (std::size_t i = 0; i < line.size();) {
    // A sequence cut short by the end of the text is clipped to the bytes left.
    const std::size_t n = std::min(Utf8Len(static_cast<unsigned char>(line[i])), line.size() - i);
    const std::string ch = line.substr(i, n);
    i += n;
    if (IsControl(static_cast<unsigned char>(ch[0]))) continue;
    AnsiString sjis;
    if (!TrySjis(ch, sjis) || sjis.empty()) {
      out += kRefusedByte;
    } else if (offered < static_cast<std::size_t>(maxLength)) {
      out += ch;
      offered += sjis.size();
    } else if (sjis.size() == 1 && !lastSingleSeen) {
      out += ch;
      lastSingleSeen = true;
    } else {
      out += kRefusedByte;
    }
  }
  return out;
}

TEdit::TEdit(TForm* owner) : owner_(owner) {
  owner->AttachEdit(this);
}

void TEdit::SetVisible(bool v) {
  visible_ = v;
  // Only the focused field may end text input; otherwise hiding this one would stop typing in
  // another.
  if (!v && Focused()) {
    owner_->SetFocusedEdit(nullptr);
    composition_.clear();
    Os().StopTextInput();
  }
}

void TEdit::SetEnabled(bool e) {
  enabled_ = e;
  if (!e && Focused()) {
    owner_->SetFocusedEdit(nullptr);
    composition_.clear();
    Os().StopTextInput();
  }
}

// Set from code, the text passes neither MaxLength nor OnKeyPress.
void TEdit::SetText(const AnsiString& t) {
  text_ = t;
  caret_ = static_cast<int>(text_.size());
}

void TEdit::SetFocus() {
  if (!visible_ || !enabled_) throw Exception("Cannot focus a disabled or invisible window");
  owner_->SetFocusedEdit(this);
  refused_ = false;
  UpdateTextInput();
}

bool TEdit::Focused() const {
  return owner_->FocusedEdit() == this;
}

void TEdit::UpdateTextInput() {
  Os().StartTextInput(Left, Top, Width, Height);
}

bool TEdit::Refusing() const {
  return refused_ && GetTickCount() - refusedAt_ < kRefusedCueMs;
}

void TEdit::HandleEvent(const Event& ev) {
  char key = 0;
  switch (ev.type) {
    case Event::TextInput:
      // The committed text takes the place of the composition, which would otherwise be painted
      // beside it.
      composition_.clear();
      InsertUtf8(ev.text);
      break;
    case Event::TextEditing:
      composition_ = ev.text;
      compositionCursor_ = ev.cursor;
      break;
    case Event::KeyDown:
      switch (ev.key) {
        case Key::Return:
          key = 13;
          if (OnKeyPress) OnKeyPress(this, key);
          break;
        case Key::Escape:
          key = 27;
          if (OnKeyPress) OnKeyPress(this, key);
          break;
        case Key::Backspace:
          key = 8;
          if (OnKeyPress) OnKeyPress(this, key);
          // The handler can cancel the deletion by setting key to 0.
          if (key != 0) Backspace();
          break;
        case Key::Delete:
          DeleteForward();
          break;
        case Key::Left:
          if (caret_ > 0) {
            // Step back over one whole character.
            std::size_t i = 0, prev = 0;
            while (i < static_cast<std::size_t>(caret_)) prev = i, i += Cp932CharLen(text_, i);
            // Walks from the start because a trail byte can look like a lead byte when read
            // backwards. With a single-byte and then a double-byte character and the caret at 3, i
            // goes 0, 1, 3 and prev ends at 1.
            caret_ = static_cast<int>(prev);
          }
          break;
        case Key::Right:
          if (caret_ < static_cast<int>(text_.size())) caret_ += Cp932CharLen(text_, caret_);
          break;
        case Key::Home:
          caret_ = 0;
          break;
        case Key::End:
          caret_ = static_cast<int>(text_.size());
          break;
        case Key::Paste:
          InsertUtf8(OneLine(Os().ClipboardText()));
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

void TEdit::InsertUtf8(const std::string& utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t n = std::min(Utf8Len(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
    std::string ch = utf8.substr(i, n);
    i += n;
    if (IsControl(static_cast<unsigned char>(ch[0]))) continue;  // control characters are not text
    AnsiString sjis;
    if (!TrySjis(ch, sjis) || sjis.empty()) {
      // A character the file cannot hold: refuse it where the player sees it.
      refused_ = true;
      refusedAt_ = GetTickCount();
      continue;
    }
    InsertChar(sjis);
  }
}

void TEdit::InsertChar(const AnsiString& ch) {
  // The limit counts code page 932 bytes, so a double-byte character needs room for both.
  if (MaxLength > 0 && text_.size() + ch.size() > static_cast<std::size_t>(MaxLength)) {
    refused_ = true;
    refusedAt_ = GetTickCount();
    return;
  }
  // The handler sees only the first byte of a double-byte character. It can drop either kind by
  // setting 0, but a replacement takes effect only for a single byte.
  char key = ch[0];
  if (OnKeyPress) OnKeyPress(this, key);
  if (key == 0) return;
  AnsiString put = (ch.size() == 1) ? AnsiString(1, key) : ch;
  text_.insert(static_cast<std::size_t>(caret_), put);
  caret_ += static_cast<int>(put.size());
}

void TEdit::Backspace() {
  if (caret_ == 0) return;
  std::size_t i = 0, prev = 0;
  while (i < static_cast<std::size_t>(caret_)) prev = i, i += Cp932CharLen(text_, i);
  text_.erase(prev, caret_ - prev);
  caret_ = static_cast<int>(prev);
}

void TEdit::DeleteForward() {
  if (caret_ >= static_cast<int>(text_.size())) return;
  text_.erase(caret_, Cp932CharLen(text_, caret_));
}

void TEdit::Paint(TCanvas& canvas) {
  TBitmap field;
  field.SetWidth(Width);
  field.SetHeight(Height);
  TCanvas& c = field.Canvas();
  c.Brush.Style = bsSolid;
  c.Brush.Color = Color;
  c.FillRect({0, 0, Width, Height});
  c.Font.FixedPitch = FixedPitch;
  // Turns pixels into points, rounding, as the inverse of PointsToPixels: 16 pixels give 12
  // points, which give 16 pixels again.
  c.Font.Size = (FontPixels * 72 + 48) / 96;
  c.Font.Color = FontColor;
  c.Brush.Style = bsClear;

  // The caret rests between characters, so this cut does not split a double-byte one.
  AnsiString before = text_.substr(0, caret_);
  AnsiString after = text_.substr(caret_);
  AnsiString composing, composingToCaret;
  TrySjis(composition_, composing);
  // The input method's own caret inside the composition, counted in characters.
  std::size_t cut = 0;
  for (int n = 0; n < compositionCursor_ && cut < composition_.size(); ++n) {
    cut += Utf8Len(static_cast<unsigned char>(composition_[cut]));
  }
  TrySjis(composition_.substr(0, std::min(cut, composition_.size())), composingToCaret);
  int caretX = c.TextWidth(before) + c.TextWidth(composingToCaret);
  // Scroll so that the caret stays inside the field.
  int scroll = std::max(0, caretX + kTextLeft + 2 - Width);
  int y = (Height - c.TextHeight(text_)) / 2;
  int x = kTextLeft - scroll;
  c.TextOut(x, y, before);
  x += c.TextWidth(before);
  if (!composing.empty()) {
    int w = c.TextWidth(composing);
    c.TextOut(x, y, composing);
    c.Brush.Style = bsSolid;
    c.Brush.Color = FontColor;
    c.FillRect({x, Height - 3, x + w, Height - 2});  // composition underline
    c.Brush.Style = bsClear;
    x += w;
  }
  c.TextOut(x, y, after);
  // The caret shows for 530 ms, then hides for 530 ms.
  if (Focused() && (GetTickCount() / kCaretBlinkMs) % 2 == 0) {
    c.Brush.Style = bsSolid;
    c.Brush.Color = FontColor;
    int cx = caretX + kTextLeft - scroll;
    c.FillRect({cx, 2, cx + 1, Height - 2});
  }
  if (Refusing()) {
    c.Brush.Style = bsSolid;
    c.Brush.Color = clRed;
    c.FillRect({0, 0, Width, 2});
    c.FillRect({0, Height - 2, Width, Height});
    c.FillRect({0, 0, 2, Height});
    c.FillRect({Width - 2, 0, Width, Height});
  }
  BitBlt(canvas, Left, Top, Width, Height, c, 0, 0);
}

}  // namespace platform

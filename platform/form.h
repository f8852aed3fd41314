// The form and its controls: the one window, the picture control and the name field.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/bitmap.h"
#include "platform/text.h"
#include "platform/types.h"

namespace platform {

enum TBorderStyle { bsNone, bsSingle };
enum TFormStyle { fsNormal, fsStayOnTop };
enum TCloseAction { caNone, caHide, caFree, caMinimize };

class TForm;

// Picture control with its own bitmap; OnClick is a left press and release inside it.
class TImage : public TObject {
 public:
  explicit TImage(TForm* owner);
  int Left = 0, Top = 0, Width = 105, Height = 105;
  void SetBounds(int left, int top, int width, int height);
  // The control's own bitmap, created at the control's size the first time it is asked for.
  TBitmap& Picture();
  TCanvas& Canvas() { return Picture().Canvas(); }
  // Shows the bitmap on screen now.
  void Repaint();
  bool Contains(int x, int y) const;
  std::function<void(TObject*)> OnClick;

 private:
  TForm* owner_;
  std::unique_ptr<TBitmap> picture_;
};

// Single-line text field drawn over the picture. Its text is code page 932.
class TEdit : public TObject {
 public:
  explicit TEdit(TForm* owner);
  int Left = 0, Top = 0, Width = 121, Height = 21;
  int MaxLength = 0;  // code page 932 bytes; 0 = no limit
  TColor Color = clWhite;
  TColor FontColor = clBlack;
  int FontPixels = 21;
  bool FixedPitch = true;

  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool e);
  const AnsiString& Text() const { return text_; }
  void SetText(const AnsiString& t);
  void SetFocus();
  bool Focused() const;

  // Key is the typed character (for a double-byte character its lead byte); setting it to 0
  // consumes the key.
  std::function<void(TObject*, char& Key)> OnKeyPress;

  // A shorter text that, pasted into any field of at most maxLength bytes (0: no limit), does
  // what pasting utf8 does, to the same clock readings: the characters such a field might take,
  // kept; every one it could only refuse, one byte that is refused alike. What a recording of a
  // paste keeps instead of the clipboard. (For a field whose OnKeyPress lets printable
  // characters through, as the name field's does.)
  static std::string PasteEquivalent(const std::string& utf8, int maxLength);

  // Platform internals.
  void HandleEvent(const Event& ev);
  void Paint(TCanvas& canvas);
  int Caret() const { return caret_; }
  const std::string& Composition() const { return composition_; }
  bool Refusing() const;  // the cue after a character was refused is showing

 private:
  void InsertUtf8(const std::string& utf8);
  void InsertChar(const AnsiString& ch);
  void Backspace();
  void DeleteForward();
  void UpdateTextInput();
  TForm* owner_;
  bool visible_ = true, enabled_ = true;
  AnsiString text_;
  int caret_ = 0;  // byte offset into text_
  std::string composition_;
  int compositionCursor_ = 0;
  std::uint32_t refusedAt_ = 0;
  bool refused_ = false;
};

class TForm : public TObject {
 public:
  TForm();
  ~TForm() override;

  std::function<void(TObject*)> OnCreate;
  std::function<void(TObject*, TCloseAction&)> OnClose;
  std::function<void(TObject*)> OnDestroy;
  // The full-screen key; never passed to a text field.
  std::function<void(TObject*)> OnScreenKey;

  void SetCaption(const std::string& utf8);
  const std::string& Caption() const { return caption_; }
  void SetColor(TColor c) { color_ = c; }
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle s);
  TFormStyle FormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle s);
  int ClientWidth() const { return clientWidth_; }
  int ClientHeight() const { return clientHeight_; }
  void SetClientWidth(int w);
  void SetClientHeight(int h);
  int Left() const { return left_; }
  int Top() const { return top_; }
  void SetLeft(int x);
  void SetTop(int y);
  // Outer size: the client area plus the frame in the bordered style.
  int Width() const;
  int Height() const;
  void SetWidth(int w);
  void SetHeight(int h);
  void SetIcon(int w, int h, const unsigned char* rgba);

  // Screen point to client point.
  TPoint ScreenToClient(const TPoint& p) const;
  TPoint ClientToScreen(const TPoint& p) const;

  // Asks the form to close: OnClose, then the application ends for the main form.
  void Close();

  // Keys that no focused field took, and every game-controller event.
  std::function<void(TObject*, const Event&)> OnInput;

  // Keys or a pad may hold the highlight instead of the pointer: while held, the pointer
  // reads as standing at that client point, or nowhere. The pointer's next move frees it.
  void HoldPointer(const TPoint& client) { held_ = true, heldShown_ = true, heldAt_ = client; }
  void HoldPointerNowhere() { held_ = true, heldShown_ = false; }
  void ReleasePointer() { held_ = false; }
  bool PointerHeld() const { return held_; }
  // The held point; false when the pointer is held nowhere or not held at all.
  bool HeldPoint(TPoint& client) const {
    client = heldAt_;
    return held_ && heldShown_;
  }

  // What the form remembers of the pointer between events, to carry a game's state over to a
  // replay of it.
  struct PointerState {
    bool held = false, heldShown = false, seen = false, pressed = false;
    TPoint heldAt{0, 0}, last{0, 0};
  };
  PointerState Pointer() const {
    return {held_, heldShown_, pointerSeen_, pressedInImage_, heldAt_, lastPointer_};
  }
  void SetPointer(const PointerState& p) {
    held_ = p.held, heldShown_ = p.heldShown, pointerSeen_ = p.seen;
    pressedInImage_ = p.pressed, heldAt_ = p.heldAt, lastPointer_ = p.last;
  }

  // Platform internals.
  void AttachImage(TImage* image) { image_ = image; }
  void AttachEdit(TEdit* edit) { edit_ = edit; }
  TEdit* FocusedEdit() const { return focused_; }
  void SetFocusedEdit(TEdit* e) { focused_ = e; }
  void Repaint();
  void HandleEvent(const Event& ev);
  void DoCreate();
  void DoDestroy();
  void Show();

 private:
  void ApplyGeometry();
  std::string caption_;
  TColor color_ = clBlack;
  TBorderStyle borderStyle_ = bsSingle;
  TFormStyle formStyle_ = fsNormal;
  int clientWidth_ = 640, clientHeight_ = 480, left_ = 0, top_ = 0;
  TImage* image_ = nullptr;
  TEdit* edit_ = nullptr;
  TEdit* focused_ = nullptr;
  bool pressedInImage_ = false;
  bool held_ = false, heldShown_ = false;
  TPoint heldAt_{0, 0};
  bool pointerSeen_ = false;
  TPoint lastPointer_{0, 0};
  std::unique_ptr<TBitmap> composed_;
  bool destroyed_ = false;
};

}  // namespace platform

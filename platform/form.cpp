/*
 * Keeps the form's caption, size, position and style, and passes each change on to the platform,
 * so the values can still be read where there is no window. Drawing goes into the image control's
 * own bitmap and reaches the screen through the form's repaint, which lays a visible text field
 * over it. Input comes in at one event handler, which turns it into image clicks, keys for the
 * focused field or calls of the form's callbacks.
 */
#include "platform/form.h"

#include "platform/application.h"
#include "platform/system.h"

namespace platform {

// ---- TImage ----

TImage::TImage(TForm* owner) : owner_(owner) {
  owner->AttachImage(this);
}

void TImage::SetBounds(int left, int top, int width, int height) {
  Left = left, Top = top, Width = width, Height = height;
}

TBitmap& TImage::Picture() {
  // The bitmap takes its size on the first call and keeps it: a later SetBounds moves the
  // clickable area but does not resize the picture. Set the bounds before anything draws.
  if (!picture_) {
    picture_ = std::make_unique<TBitmap>();
    picture_->SetWidth(Width);
    picture_->SetHeight(Height);
  }
  return *picture_;
}

void TImage::Repaint() {
  owner_->Repaint();
}

bool TImage::Contains(int x, int y) const {
  // The right and bottom edges are outside: with Left 0 and Width 105, x = 104 is in and x = 105
  // is out.
  return x >= Left && y >= Top && x < Left + Width && y < Top + Height;
}

// ---- TForm ----

namespace {

// The window system's frame around the picture; none around a page's picture.
void FrameOf(int& l, int& t, int& r, int& b) {
  l = t = r = b = 0;
  if (Window* w = Os().OwnWindow()) w->FrameExtents(l, t, r, b);
}

}  // namespace

TForm::TForm() {
  if (Window* w = Os().OwnWindow()) {
    w->SetBordered(true);
    w->SetClientSize(clientWidth_, clientHeight_);
  }
}

TForm::~TForm() = default;

void TForm::SetCaption(const std::string& utf8) {
  caption_ = utf8;
  Os().SetCaption(utf8);
}

void TForm::SetIcon(int w, int h, const unsigned char* rgba) {
  if (Window* win = Os().OwnWindow()) win->SetIcon(w, h, rgba);
}

void TForm::SetBorderStyle(TBorderStyle s) {
  borderStyle_ = s;
  if (Window* w = Os().OwnWindow()) w->SetBordered(s == bsSingle);
  ApplyGeometry();
}

void TForm::SetFormStyle(TFormStyle s) {
  formStyle_ = s;
  if (Window* w = Os().OwnWindow()) w->SetAlwaysOnTop(s == fsStayOnTop);
}

void TForm::SetClientWidth(int w) {
  clientWidth_ = w;
  // The window takes both sizes at once, so changing 640x480 to 800x600 through the two setters
  // passes through 800x480.
  if (Window* win = Os().OwnWindow()) win->SetClientSize(clientWidth_, clientHeight_);
}

void TForm::SetClientHeight(int h) {
  clientHeight_ = h;
  if (Window* win = Os().OwnWindow()) win->SetClientSize(clientWidth_, clientHeight_);
}

void TForm::SetLeft(int x) {
  left_ = x;
  ApplyGeometry();
}

void TForm::SetTop(int y) {
  top_ = y;
  ApplyGeometry();
}

int TForm::Width() const {
  int l, t, r, b;
  FrameOf(l, t, r, b);
  return clientWidth_ + l + r;
}

int TForm::Height() const {
  int l, t, r, b;
  FrameOf(l, t, r, b);
  return clientHeight_ + t + b;
}

void TForm::SetWidth(int w) {
  int l, t, r, b;
  FrameOf(l, t, r, b);
  // Subtracts the frame as it is now, so set the border style first. With 4 pixels on either side,
  // 648 gives a client width of 640.
  SetClientWidth(w - l - r);
}

void TForm::SetHeight(int h) {
  int l, t, r, b;
  FrameOf(l, t, r, b);
  SetClientHeight(h - t - b);
}

void TForm::ApplyGeometry() {
  if (Window* w = Os().OwnWindow()) w->SetPosition(left_, top_);
}

TPoint TForm::ScreenToClient(const TPoint& p) const {
  int l, t, r, b;
  FrameOf(l, t, r, b);
  // The form's position is the frame's outer corner, hence both subtractions: left 100, frame 4
  // and screen x 110 give client x 6.
  return {p.x - left_ - l, p.y - top_ - t};
}

TPoint TForm::ClientToScreen(const TPoint& p) const {
  int l, t, r, b;
  FrameOf(l, t, r, b);
  return {p.x + left_ + l, p.y + top_ + t};
}

void TForm::Close() {
  TCloseAction action = caFree;
  if (OnClose) OnClose(this, action);
  // Only caNone keeps the form open; caHide and caMinimize end the program just as caFree does.
  if (action == caNone) return;
  if (Application && Application->MainForm() == this) Application->Terminate();
}

void TForm::Repaint() {
  if (!image_) return;
  TBitmap& picture = image_->Picture();
  if (edit_ && edit_->Visible()) {
    if (!composed_) composed_ = std::make_unique<TBitmap>();
    composed_->SetWidth(picture.Width());
    composed_->SetHeight(picture.Height());
    // The field is painted on a copy, because painted into the picture itself it would stay there
    // after being hidden.
    BitBlt(composed_->Canvas(), 0, 0, picture.Width(), picture.Height(), picture.Canvas(), 0, 0);
    edit_->Paint(composed_->Canvas());
    Os().Present(*composed_);
  } else {
    Os().Present(picture);
  }
}

void TForm::HandleEvent(const Event& ev) {
  switch (ev.type) {
    case Event::MouseMove:
      // Only a real move takes the highlight back; a window system may repeat a position.
      if (!pointerSeen_ || ev.x != lastPointer_.x || ev.y != lastPointer_.y) held_ = false;
      pointerSeen_ = true;
      lastPointer_ = {ev.x, ev.y};
      break;
    case Event::MouseDown:
      // The second press of a double-click is a double-click, not another click; a third
      // press starts a new pair.
      if (ev.button == 1) {
        // Odd click counts (1, 3) arm a click and 2 does not. A press outside the image also
        // clears the flag.
        pressedInImage_ = image_ && image_->Contains(ev.x, ev.y) && ev.clicks % 2 != 0;
      }
      break;
    case Event::MouseUp:
      if (ev.button == 1 && pressedInImage_) {
        // Cleared before the handler runs, and also when the release falls outside, so one press
        // gives at most one click.
        pressedInImage_ = false;
        if (image_->Contains(ev.x, ev.y) && image_->OnClick) image_->OnClick(image_);
      }
      break;
    case Event::KeyDown:
      // A usable focused field takes the key whole, and OnInput never hears of it. A hidden or
      // disabled one may keep the focus while keys go to OnInput.
      if (focused_ && focused_->Visible() && focused_->Enabled()) {
        focused_->HandleEvent(ev);
      } else if (OnInput) {
        OnInput(this, ev);
      }
      break;
    case Event::TextInput:
    case Event::TextEditing:
      if (focused_ && focused_->Visible() && focused_->Enabled()) focused_->HandleEvent(ev);
      break;
    case Event::PadDown:
    case Event::PadUp:
    case Event::PadMotion:
    case Event::PadAdded:
    case Event::PadRemoved:
      if (OnInput) OnInput(this, ev);
      break;
    case Event::Expose:
      Repaint();
      break;
    case Event::ScreenKey:
      if (OnScreenKey) OnScreenKey(this);
      break;
    default:
      break;
  }
}

void TForm::DoCreate() {
  if (!OnCreate) return;
  if (Application) {
    Application->Guarded([this] { OnCreate(this); });
  } else {
    OnCreate(this);
  }
}

void TForm::DoDestroy() {
  if (destroyed_) return;
  // Set before the handler is called, so a second call, even from inside OnDestroy, does nothing.
  destroyed_ = true;
  if (OnDestroy) OnDestroy(this);
}

void TForm::Show() {
  Os().ShowWindow();
}

}  // namespace platform

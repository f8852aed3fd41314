/*
 * Hands calls to the wrapped backend with their arguments and results unchanged, after first
 * running a hook that derived classes may override. It presents itself as the window, so window
 * calls take one step more: they look up the inner window and are dropped if there is none.
 */
#include "platform/forwarding.h"

#include <utility>

namespace platform {

ForwardingBackend::ForwardingBackend(std::unique_ptr<Backend> inner)
    : owned_(std::move(inner)), inner_(*owned_) {}

Window* ForwardingBackend::Next() {
  // The hook runs even when no window turns up. The window is asked for anew on each call and not
  // remembered.
  Calling();
  return inner_.OwnWindow();
}

std::uint32_t ForwardingBackend::Ticks() {
  Calling();
  return inner_.Ticks();
}
std::int64_t ForwardingBackend::CalendarSeconds() {
  Calling();
  return inner_.CalendarSeconds();
}
void ForwardingBackend::Delay(std::uint32_t ms) {
  Calling();
  inner_.Delay(ms);
}
bool ForwardingBackend::PollEvent(Event& ev) {
  Calling();
  return inner_.PollEvent(ev);
}
void ForwardingBackend::WaitEvent(std::uint32_t timeoutMs) {
  Calling();
  inner_.WaitEvent(timeoutMs);
}
bool ForwardingBackend::TakeMouseEvent(Event& ev) {
  Calling();
  return inner_.TakeMouseEvent(ev);
}
bool ForwardingBackend::CursorInClient(int& x, int& y) {
  Calling();
  return inner_.CursorInClient(x, y);
}
void ForwardingBackend::StartTextInput(int x, int y, int w, int h) {
  Calling();
  inner_.StartTextInput(x, y, w, h);
}
void ForwardingBackend::StopTextInput() {
  Calling();
  inner_.StopTextInput();
}

void ForwardingBackend::SetIcon(int w, int h, const unsigned char* rgba) {
  // Without an inner window the request is lost; nothing is kept to be applied later.
  if (Window* win = Next()) win->SetIcon(w, h, rgba);
}
void ForwardingBackend::SetBordered(bool bordered) {
  if (Window* win = Next()) win->SetBordered(bordered);
}
void ForwardingBackend::SetAlwaysOnTop(bool onTop) {
  if (Window* win = Next()) win->SetAlwaysOnTop(onTop);
}
void ForwardingBackend::SetClientSize(int w, int h) {
  if (Window* win = Next()) win->SetClientSize(w, h);
}
void ForwardingBackend::SetPosition(int left, int top) {
  if (Window* win = Next()) win->SetPosition(left, top);
}
void ForwardingBackend::FrameExtents(int& left, int& top, int& right, int& bottom) {
  // Zeroed first, so that without an inner window a 640-wide client area also measures 640
  // outside.
  left = top = right = bottom = 0;
  if (Window* win = Next()) win->FrameExtents(left, top, right, bottom);
}

void ForwardingBackend::SetCaption(const std::string& utf8) {
  Calling();
  inner_.SetCaption(utf8);
}
void ForwardingBackend::ShowWindow() {
  Calling();
  inner_.ShowWindow();
}
void ForwardingBackend::Present(const TBitmap& picture) {
  Calling();
  inner_.Present(picture);
}
void ForwardingBackend::ScreenSize(int& w, int& h) {
  Calling();
  inner_.ScreenSize(w, h);
}
int ForwardingBackend::BitsPerPixel() {
  Calling();
  return inner_.BitsPerPixel();
}
bool ForwardingBackend::CurrentMode(DisplayMode& mode) {
  Calling();
  return inner_.CurrentMode(mode);
}
bool ForwardingBackend::SwitchMode(const DisplayMode& mode) {
  Calling();
  return inner_.SwitchMode(mode);
}
bool ForwardingBackend::RestoreMode() {
  Calling();
  return inner_.RestoreMode();
}

bool ForwardingBackend::PlayWave(const std::string& name, const unsigned char* data,
                                 std::size_t size, bool sync) {
  Calling();
  return inner_.PlayWave(name, data, size, sync);
}
std::unique_ptr<MidiDevice> ForwardingBackend::CreateMidiDevice() {
  Calling();
  // The device comes from the inner backend, so calls made on it later do not pass through this
  // object or its hook.
  return inner_.CreateMidiDevice();
}

std::string ForwardingBackend::ProgramPath() {
  Calling();
  return inner_.ProgramPath();
}
std::string ForwardingBackend::ClipboardText() {
  Calling();
  return inner_.ClipboardText();
}
void ForwardingBackend::ShowError(const std::string& titleUtf8, const std::string& messageUtf8) {
  // A Calling() override that used this method, or another that runs the hook, would call itself
  // without end; it has to go through inner() instead.
  Calling();
  inner_.ShowError(titleUtf8, messageUtf8);
}

}  // namespace platform

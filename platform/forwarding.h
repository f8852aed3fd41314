// A backend that passes every call on to another one: the base of the decorators, which
// override only the calls whose answers they change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/backend.h"

namespace platform {

// Calling() runs first in each call passed on, but for Fonts and Files, which are asked for
// objects rather than answers. A window is always there: over a backend without one, its
// calls do nothing and the frame is 0 wide.
class ForwardingBackend : public Backend, public Window {
 public:
  explicit ForwardingBackend(std::unique_ptr<Backend> inner);
  explicit ForwardingBackend(Backend& inner) : inner_(inner) {}
  Backend& inner() { return inner_; }

  std::uint32_t Ticks() override;
  std::int64_t CalendarSeconds() override;
  void Delay(std::uint32_t ms) override;
  bool PollEvent(Event& ev) override;
  void WaitEvent(std::uint32_t timeoutMs) override;
  bool TakeMouseEvent(Event& ev) override;
  bool CursorInClient(int& x, int& y) override;
  void StartTextInput(int x, int y, int w, int h) override;
  void StopTextInput() override;

  Window* OwnWindow() override { return this; }
  void SetIcon(int w, int h, const unsigned char* rgba) override;
  void SetBordered(bool bordered) override;
  void SetAlwaysOnTop(bool onTop) override;
  void SetClientSize(int w, int h) override;
  void SetPosition(int left, int top) override;
  void FrameExtents(int& left, int& top, int& right, int& bottom) override;

  void SetCaption(const std::string& utf8) override;
  void ShowWindow() override;
  void Present(const TBitmap& picture) override;
  void ScreenSize(int& w, int& h) override;
  int BitsPerPixel() override;
  bool CurrentMode(DisplayMode& mode) override;
  bool SwitchMode(const DisplayMode& mode) override;
  bool RestoreMode() override;

  bool PlayWave(const std::string& name, const unsigned char* data, std::size_t size,
                bool sync) override;
  std::unique_ptr<MidiDevice> CreateMidiDevice() override;

  FontEngine& Fonts() override { return inner_.Fonts(); }
  FileStore& Files() override { return inner_.Files(); }
  std::string ProgramPath() override;
  std::string ClipboardText() override;
  void ShowError(const std::string& titleUtf8, const std::string& messageUtf8) override;

 protected:
  virtual void Calling() {}

 private:
  // Calling(), then the inner window, if any.
  Window* Next();
  std::unique_ptr<Backend> owned_;
  Backend& inner_;
};

}  // namespace platform

#include "platform/system.h"

#include <map>
#include <memory>
#include <utility>

#include "platform/application.h"
#include "platform/backend.h"
#include "platform/context.h"
#include "platform/files.h"

namespace platform {

namespace {

// Built on first use, so a registration made during static initialisation finds the table ready in
// whatever order the units start.
std::map<std::pair<std::string, std::string>, Resource>& Resources() {
  static std::map<std::pair<std::string, std::string>, Resource> table;
  return table;
}

constexpr int kFarAway = -100000;

}  // namespace

// The process's backend is torn down only by SetBackend, never by a destructor at exit: when
// the display connection is lost, the X library calls exit() and a window system that is gone
// must not be called again.
Backend& Os() {
  Backend* backend = Current().backend.get();
  if (!backend) throw Exception("no platform backend installed");
  return *backend;
}

void SetBackend(std::unique_ptr<Backend> backend) {
  // The old one is torn down before the new one is in place.
  Current().backend.reset();
  Current().backend = std::move(backend);
}

std::unique_ptr<Backend> TakeBackend() {
  return std::move(Current().backend);
}

FileStore& Files() {
  return Os().Files();
}

void SetLateFiles(LateFiles* late) {
  Current().late = late;
}

LateFiles* Late() {
  return Current().late;
}

std::uint32_t GetTickCount() {
  return Os().Ticks();
}
std::int64_t CalendarSeconds() {
  return Os().CalendarSeconds();
}

TPoint GetCursorPos() {
  int x, y;
  TForm* form = Application ? Application->MainForm() : nullptr;
  // While the form holds the pointer, its own point replaces the backend's cursor.
  if (form && form->PointerHeld()) {
    TPoint held;
    return form->HeldPoint(held) ? form->ClientToScreen(held) : TPoint{kFarAway, kFarAway};
  }
  if (!form || !Os().CursorInClient(x, y)) return {kFarAway, kFarAway};
  return form->ClientToScreen({x, y});
}

bool PeekMessage(TMsg& msg, unsigned first, unsigned last, unsigned flags) {
  if (!(flags & PM_REMOVE) || first > WM_MOUSELAST || last < WM_MOUSEFIRST) return false;
  Event ev;
  while (Os().TakeMouseEvent(ev)) {
    // Message numbers of the old platform: moves, then down and up for left, right and middle.
    static const unsigned kDown[] = {0, 0x201, 0x207, 0x204}, kUp[] = {0, 0x202, 0x208, 0x205};
    unsigned number = WM_MOUSEMOVE;
    if ((ev.type == Event::MouseDown || ev.type == Event::MouseUp) && ev.button >= 1 &&
        ev.button <= 3) {
      // Buttons count left, middle, right: button 3 going down gives 0x204, button 2 gives 0x207.
      number = ev.type == Event::MouseDown ? kDown[ev.button] : kUp[ev.button];
    } else if (ev.type == Event::MouseDown || ev.type == Event::MouseUp) {
      number = ev.type == Event::MouseDown ? 0x20B : 0x20C;  // the extra buttons
    } else if (ev.type == Event::MouseWheel) {
      number = 0x20A;
    }
    // The event has already left the queue, so one outside the range is dropped and the search
    // goes on.
    if (number < first || number > last) continue;
    msg.message = number;
    msg.pt = {ev.x, ev.y};
    return true;
  }
  return false;
}

void RandSeed(std::uint32_t seed) {
  Current().randState = seed;
}

std::uint32_t RandState() {
  return Current().randState;
}

std::int32_t Rand() {
  // Linear congruential generator; the high 31 bits are the result.
  std::uint32_t& state = Current().randState;
  state = state * 134775813u + 1u;
  return static_cast<std::int32_t>(state >> 1);
}

bool PlaySound(const char* name, unsigned flags) {
  if (!name || !(flags & SND_RESOURCE)) return false;
  Resource r = FindResource("WAVE", name);
  if (!r.data) return false;  // no fallback sound
  // SND_SYNC is zero and cannot be tested, so the absence of SND_ASYNC means waiting.
  return Os().PlayWave(name, r.data, r.size, (flags & SND_ASYNC) == 0);
}

void RegisterResource(const std::string& type, const std::string& name, Resource r) {
  // A second registration under the same type and name replaces the first. Only the pointer is
  // stored, so the bytes must outlive their use.
  Resources()[{type, name}] = r;
}

Resource FindResource(const std::string& type, const std::string& name) {
  auto it = Resources().find({type, name});
  return it == Resources().end() ? Resource{} : it->second;
}

int GetSystemMetrics(int index) {
  int w = 0, h = 0;
  Os().ScreenSize(w, h);
  return index == SM_CXSCREEN ? w : index == SM_CYSCREEN ? h : 0;
}

bool EnumDisplaySettings(int modeNum, TDevMode& mode) {
  DisplayMode m;
  // Mode 0, the current one, is the only one listed; a caller counting upwards stops at 1.
  if (modeNum != 0 || !Os().CurrentMode(m)) return false;
  mode.dmPelsWidth = m.width;
  mode.dmPelsHeight = m.height;
  mode.dmBitsPerPel = m.bitsPerPixel;
  mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
  return true;
}

long ChangeDisplaySettings(const TDevMode* mode, unsigned flags) {
  if (!mode)
    return (flags == 0 && Os().RestoreMode()) ? DISP_CHANGE_SUCCESSFUL : DISP_CHANGE_FAILED;
  DisplayMode m;
  Os().CurrentMode(m);
  // Fields not flagged in dmFields keep the current mode's values.
  if (mode->dmFields & DM_PELSWIDTH) m.width = mode->dmPelsWidth;
  if (mode->dmFields & DM_PELSHEIGHT) m.height = mode->dmPelsHeight;
  if (mode->dmFields & DM_BITSPERPEL) m.bitsPerPixel = mode->dmBitsPerPel;
  return Os().SwitchMode(m) ? DISP_CHANGE_SUCCESSFUL : DISP_CHANGE_FAILED;
}

int ScreenPlanes() {
  return 1;
}
int ScreenBitsPixel() {
  return Os().BitsPerPixel();
}

}  // namespace platform

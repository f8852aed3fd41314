// Small services of the old platform: tick counter, cursor, mouse-message removal, random
// numbers, effects from the program's resources, resources and display settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/types.h"

namespace platform {

// Milliseconds, unsigned 32-bit, wrapping.
std::uint32_t GetTickCount();
// Whether tick a comes before tick b, for ticks less than 2^31 ms apart, across the wrap.
constexpr bool TickBefore(std::uint32_t a, std::uint32_t b) {
  return static_cast<std::int32_t>(a - b) < 0;
}
// Calendar time in whole seconds.
std::int64_t CalendarSeconds();

// The pointer in screen coordinates; a point far outside every window when it is elsewhere.
TPoint GetCursorPos();

// A window message as taken from the queue without handling it.
struct TMsg {
  unsigned message = 0;
  TPoint pt{0, 0};
};
constexpr unsigned WM_MOUSEMOVE = 0x200;
constexpr unsigned WM_MOUSEFIRST = 0x200;
constexpr unsigned WM_MOUSELAST = 0x20D;
constexpr unsigned PM_REMOVE = 0x1;
// Takes the next waiting message numbered first to last into msg, unhandled (only mouse
// input is known to it, and only taking it out with PM_REMOVE). False when none waits.
bool PeekMessage(TMsg& msg, unsigned first, unsigned last, unsigned flags);

// Pseudo-random non-negative integers of up to 31 bits.
void RandSeed(std::uint32_t seed);
std::int32_t Rand();
// The generator's whole state: RandSeed(RandState()) goes on with the same numbers.
std::uint32_t RandState();

// Effects: flags as on the old platform.
constexpr unsigned SND_SYNC = 0x0000;
constexpr unsigned SND_ASYNC = 0x0001;
constexpr unsigned SND_NODEFAULT = 0x0002;
constexpr unsigned SND_RESOURCE = 0x40004;
// Plays the "WAVE" resource of that name; silent (false) when it is missing or unplayable.
bool PlaySound(const char* name, unsigned flags);

// Resources compiled into the program, by type and name.
struct Resource {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
};
void RegisterResource(const std::string& type, const std::string& name, Resource r);
Resource FindResource(const std::string& type, const std::string& name);

// Display settings.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
int GetSystemMetrics(int index);
constexpr unsigned DM_BITSPERPEL = 0x00040000;
constexpr unsigned DM_PELSWIDTH = 0x00080000;
constexpr unsigned DM_PELSHEIGHT = 0x00100000;
struct TDevMode {
  int dmBitsPerPel = 0;
  int dmPelsWidth = 0;
  int dmPelsHeight = 0;
  unsigned dmFields = 0;
};
constexpr long DISP_CHANGE_SUCCESSFUL = 0;
constexpr long DISP_CHANGE_FAILED = -1;
constexpr unsigned CDS_FULLSCREEN = 0x4;
bool EnumDisplaySettings(int modeNum, TDevMode& mode);
// With a mode: a temporary switch. With nullptr and no flags: back to the stored mode.
long ChangeDisplaySettings(const TDevMode* mode, unsigned flags);
// Colour planes and bits per pixel of a drawing context compatible with the screen.
int ScreenPlanes();
int ScreenBitsPixel();

}  // namespace platform

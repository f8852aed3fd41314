/*
 * Switches the screen to a wanted size and back. SetDisplayMode notes the size it found in the
 * current context, and RestoreDisplayMode compares the screen with that note before asking for a
 * change.
 */
#include "display/DisplayMode.h"

#include "platform/system.h"

using namespace platform;

namespace {
struct PriorScreen {
  std::int32_t width = 0, height = 0;
};
}  // namespace

std::int32_t& PriorScreenWidthSlot() {
  return Current().Of<PriorScreen>().width;
}
std::int32_t& PriorScreenHeightSlot() {
  return Current().Of<PriorScreen>().height;
}

const ContextGlobal<std::int32_t, PriorScreenWidthSlot> priorScreenWidth{};
const ContextGlobal<std::int32_t, PriorScreenHeightSlot> priorScreenHeight{};

bool SetDisplayMode(std::int32_t width, std::int32_t height) {
  // Leaving before the two stores protects the note: repeating a switch to 640 by 480 would
  // otherwise note 640 by 480, and RestoreDisplayMode would take the screen as already restored.
  if (width == GetSystemMetrics(SM_CXSCREEN) && height == GetSystemMetrics(SM_CYSCREEN)) {
    return true;
  }
  priorScreenWidth = GetSystemMetrics(SM_CXSCREEN);
  priorScreenHeight = GetSystemMetrics(SM_CYSCREEN);
  TDevMode mode;
  if (!EnumDisplaySettings(0, mode)) return false;
  mode.dmBitsPerPel = ScreenColorDepth();
  mode.dmPelsWidth = width;
  mode.dmPelsHeight = height;
  mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
  return ChangeDisplaySettings(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
}

bool RestoreDisplayMode() {
  if (GetSystemMetrics(SM_CXSCREEN) == priorScreenWidth &&
      GetSystemMetrics(SM_CYSCREEN) == priorScreenHeight) {
    return true;
  }
  return ChangeDisplaySettings(nullptr, 0) == DISP_CHANGE_SUCCESSFUL;
}

std::int32_t ScreenColorDepth() {
  return ScreenPlanes() * ScreenBitsPixel();
}

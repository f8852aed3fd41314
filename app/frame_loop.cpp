// The frame loop, the scrolling background and the click dispatch.
#include "app/Unit1.h"
#include "platform/system.h"

using namespace platform;

namespace {

constexpr std::uint32_t kFrameMs = 33;
constexpr std::uint32_t kPhaseMs = 2500;

}  // namespace

void TForm1::AppIdle(TObject*, bool& Done) {
  std::uint32_t deadline = GetTickCount() + kFrameMs;
  NavFrame();
  switch (scene) {
    case 1:
      ScrollBackground();
      DrawTitle();
      break;
    case 2:
      ScrollBackground();
      DrawSettings();
      break;
    case 3:
    case 4:
    case 5:
      ScrollBackground();
      DrawRanking(scene - 2);
      break;
    case 6:
      DrawPlay();
      break;
    case 7:
    case 8:
    case 9:
      ScrollBackground();
      DrawRankIn();
      if (nav.oskOpen) DrawPadKeyboard();
      break;
    case 10:
    case 11:
    case 12:
      ScrollBackground();
      DrawRanking(scene - 9);
      break;
    default:
      break;
  }
  PresentFrame();
  WaitFrame(deadline);
  Done = false;
}

void TForm1::ScrollBackground() {
  if (GetTickCount() - bgPhaseTick >= kPhaseMs) {
    switch (bgPhase) {
      case 1:
        bgDX = 4;
        break;
      case 2:
        bgDY = 0;
        break;
      case 3:
        bgDY = -4;
        break;
      case 4:
        bgDX = 0;
        break;
      case 5:
        bgDX = -4;
        break;
      case 6:
        bgDY = 0;
        break;
      case 7:
        bgDY = 4;
        break;
      case 8:
        bgDX = 0;
        break;
      default:
        break;
    }
    bgPhase = bgPhase == 8 ? 1 : bgPhase + 1;
    bgPhaseTick = GetTickCount();
  }
  bgX += bgDX;
  bgY += bgDY;
  if (bgX <= -256 || bgX >= 0) bgX = -128;
  if (bgY <= -192 || bgY >= 0) bgY = -96;
  for (int i = 0; i <= 6; ++i) {
    for (int j = 0; j <= 6; ++j) {
      BitBlt(backBuffer->Canvas(), bgX + 128 * j, bgY + 96 * i, 128, 96, bgTile->Canvas(), 0, 0);
    }
  }
}

void TForm1::PresentFrame() {
  BitBlt(Image1.Canvas(), 0, 0, 640, 480, backBuffer->Canvas(), 0, 0);
  Image1.Repaint();
}

void TForm1::WaitFrame(std::uint32_t deadline) {
  // Same deadlines as a spinning wait, but asleep until an event or the deadline. Ticks
  // compare by their signed difference, so a count that wraps mid-wait cannot hang it.
  while (TickBefore(GetTickCount(), deadline)) {
    Application->ProcessMessages();
    std::uint32_t now = GetTickCount();
    if (TickBefore(now, deadline)) Application->WaitForMessage(deadline - now);
  }
}

void TForm1::Image1Click(TObject*) {
  try {
    switch (scene) {
      case 1:
        TitleClick();
        break;
      case 2:
        SettingsClick();
        break;
      case 3:
      case 4:
        ++scene;
        break;
      case 5:
        scene = 2;
        break;
      case 6:
        PlayClick();
        break;
      case 10:
      case 11:
      case 12:
        scene = 1;
        break;
      default:
        break;
    }
  } catch (...) {
    LeaveBusyScene();
    throw;
  }
}

void TForm1::LeaveBusyScene() {
  if (scene == kBusyScene) scene = 1;
}

// The frame loop, the scrolling background and the click dispatch.
#include "app/Unit1.h"
#include "platform/system.h"

using namespace platform;

using geometry::kPictureHeight;
using geometry::kPictureWidth;

void TForm1::AppIdle(TObject*, bool& Done) {
  std::uint32_t deadline = GetTickCount() + geometry::kFrameMs;
  review.frameTick = deadline - geometry::kFrameMs;
  ++review.frames;
  NavFrame();
  const SceneRow& row = SceneRowOf(scene);
  if (row.background) ScrollBackground();
  if (row.draw) row.draw(*this);
  PresentFrame();
  WaitFrame(deadline);
  Done = false;
}

void TForm1::ScrollBackground() {
  bg.Advance(GetTickCount());
  for (int i = 0; i <= 6; ++i) {
    for (int j = 0; j <= 6; ++j) {
      BitBlt(backBuffer->Canvas(), bg.x + BackgroundScroll::kTileWidth * j,
             bg.y + BackgroundScroll::kTileHeight * i, BackgroundScroll::kTileWidth,
             BackgroundScroll::kTileHeight, bgTile->Canvas(), 0, 0);
    }
  }
}

void TForm1::PresentFrame() {
  BitBlt(Image1.Canvas(), 0, 0, kPictureWidth, kPictureHeight, backBuffer->Canvas(), 0, 0);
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
    const SceneRow& row = SceneRowOf(scene);
    if (row.click) row.click(*this);
  } catch (...) {
    LeaveBusyScene();
    throw;
  }
}

void TForm1::LeaveBusyScene() {
  if (scene == Scene::Busy) scene = Scene::Title;
}

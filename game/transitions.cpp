// The animated pictures that begin and end a game.
#include <iterator>

#include "app/Unit1.h"
#include "platform/system.h"

using namespace platform;

namespace {

using geometry::kFrameMs;
constexpr int kW = geometry::kPictureWidth;
constexpr int kH = geometry::kPictureHeight;
constexpr std::uint32_t kHoldMs = 2000;
constexpr std::uint32_t kRevealMs = 500;

using Section = TForm1::SlideSection;

// Quarters of the door, each moving diagonally from its corner to meet in the middle.
// Each moves a tenth of the picture per frame, so it reaches its place in the eleventh.
const Section kDoorSections[] = {
    {0, 0, kW / 2, kH / 2, -kW / 2, -kH / 2, kW / 20, kH / 20},
    {0, kH / 2, kW / 2, kH / 2, -kW / 2, kH, kW / 20, -kH / 20},
    {kW / 2, 0, kW / 2, kH / 2, kW, -kH / 2, -kW / 20, kH / 20},
    {kW / 2, kH / 2, kW / 2, kH / 2, kW, kH, -kW / 20, -kH / 20},
};

const Section kGameOverSections[] = {
    {0, 0, kW / 2, kH, -kW / 2, 0, kW / 20, 0},
    {kW / 2, 0, kW / 2, kH, kW, 0, -kW / 20, 0},
};

const Section kClearSections[] = {
    {0, 0, kW, kH / 2, 0, -kH / 2, 0, kH / 20},
    {0, kH / 2, kW, kH / 2, 0, kH, 0, -kH / 20},
};

}  // namespace

void TForm1::SlideIn(TBitmap& picture, const SlideSection* sections, int count) {
  // Frames are counted by the first section's moving coordinate, which reaches 0 in the
  // last frame; a slow machine stretches the slide but never skips a frame.
  const SlideSection& first = sections[0];
  bool byX = first.stepX != 0;
  int lead = byX ? first.startX : first.startY;
  int step = byX ? first.stepX : first.stepY;
  for (int k = 0; lead <= 0; ++k, lead += step) {
    std::uint32_t t = GetTickCount();
    BitBlt(backBuffer->Canvas(), 0, 0, kW, kH, snapshot->Canvas(), 0, 0);
    for (int i = 0; i < count; ++i) {
      const SlideSection& s = sections[i];
      BitBlt(backBuffer->Canvas(), s.startX + s.stepX * k, s.startY + s.stepY * k, s.width,
             s.height, picture.Canvas(), s.fromX, s.fromY);
    }
    PresentFrame();
    WaitFrame(t + kFrameMs);
  }
}

void TForm1::CloseDoors(int d) {
  bool labelled = d == 2 || d == 3;
  // Loaded anew each time, so a changed label file shows without a restart.
  if (labelled) doorLabel->LoadFromFile(baseDir + (d == 2 ? "nl.lc" : "df.lc"));
  BitBlt(snapshot->Canvas(), 0, 0, kW, kH, backBuffer->Canvas(), 0, 0);
  TBitmap* door = doorImage.get();
  if (labelled) {
    BitBlt(doorComposite->Canvas(), 0, 0, kW, kH, doorImage->Canvas(), 0, 0);
    BitBlt(doorComposite->Canvas(), 159, 285, 311, 173, doorLabel->Canvas(), 0, 0);
    door = doorComposite.get();
  }
  SlideIn(*door, kDoorSections, static_cast<int>(std::size(kDoorSections)));
  PlaySound("DOCK", SND_RESOURCE | SND_NODEFAULT | SND_ASYNC);
  std::uint32_t t0 = GetTickCount();
  LoadStageSet(d);
  play.difficulty = d;
  WaitFrame(t0 + kHoldMs);
}

void TForm1::ShowGameOver() {
  TCanvas& canvas = backBuffer->Canvas();
  ClearPlayField();
  for (int i = 0; i < geometry::kCells; ++i) {
    const auto [x, y] = geometry::CellOrigin(i);
    if (i == play.oddCell) {
      canvas.Brush.Style = bsSolid;
      canvas.Brush.Color = clBlack;
      canvas.TextOut(x, y, play.oddGlyph[play.stage - 1]);
      canvas.Brush.Style = bsClear;
    } else {
      canvas.TextOut(x, y, play.commonGlyph[play.stage - 1]);
    }
  }
  canvas.Font.Size = 18;
  DrawScoreAndStage();
  DrawTimeLeft();
  BitBlt(snapshot->Canvas(), 0, 0, kW, kH, backBuffer->Canvas(), 0, 0);
  PresentFrame();
  std::uint32_t t0 = GetTickCount();
  WaitFrame(t0 + kRevealMs);
  SlideIn(*overImage, kGameOverSections, static_cast<int>(std::size(kGameOverSections)));
  t0 = GetTickCount();
  WaitFrame(t0 + kHoldMs);
  // The tune plays on through the picture and stops only now. A tune that never opened has
  // no device to stop.
  if (musicOn != 0 && MediaPlayer1.DeviceID() != 0) {
    MediaPlayer1.SetNotify(false);
    MediaPlayer1.Stop();
  }
}

void TForm1::ShowClear() {
  BitBlt(snapshot->Canvas(), 0, 0, kW, kH, backBuffer->Canvas(), 0, 0);
  SlideIn(*clearImage, kClearSections, static_cast<int>(std::size(kClearSections)));
  std::uint32_t t0 = GetTickCount();
  WaitFrame(t0 + kHoldMs);
}

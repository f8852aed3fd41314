// The play scene: the grid, the clock, and the judging of a click.
#include <cstdint>
#include <string>

#include "app/Unit1.h"
#include "platform/system.h"

using namespace platform;

namespace {

using geometry::kCells;
constexpr std::int32_t kMaxTime = 60;
constexpr unsigned kAsync = SND_RESOURCE | SND_NODEFAULT | SND_ASYNC;
constexpr unsigned kSync = SND_RESOURCE | SND_NODEFAULT;

// Without a length to go by, the all-clear wait gives up after this long.
constexpr std::uint32_t kUnknownTuneCapMs = 60000;
// Slack past the tune's own length before the wait gives up on a player that never stops.
constexpr std::uint32_t kTuneMarginMs = 2000;
constexpr std::uint32_t kModePollMs = 10;

}  // namespace

void TForm1::ClearPlayField() {
  TCanvas& canvas = backBuffer->Canvas();
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = clGray;
  canvas.FillRect({0, 0, geometry::kPictureWidth, geometry::kPictureHeight});
  canvas.Brush.Style = bsClear;
  canvas.Font.Color = clWhite;
  canvas.Font.Size = 16;
}

void TForm1::DrawScoreAndStage() {
  TCanvas& canvas = backBuffer->Canvas();
  AnsiString scoreText = IntToStr(play.score);
  while (scoreText.size() <= 6) scoreText = "0" + scoreText;
  canvas.TextOut(50, 440, "SCORE : " + scoreText);
  AnsiString stageText = IntToStr(play.stage);
  if (stageText.size() != 2) stageText = "0" + stageText;
  canvas.TextOut(300, 440, "STAGE : " + stageText);
}

void TForm1::DrawTimeLeft() {
  backBuffer->Canvas().TextOut(480, 440, "TIME : " + IntToStr(play.timeLeft));
}

TPoint TForm1::CellPoint(int cell) const {
  return geometry::CellOrigin(cell);
}

void TForm1::DrawPlay() {
  TCanvas& canvas = backBuffer->Canvas();
  hoverItem = -1;
  ClearPlayField();
  const AnsiString& common = play.commonGlyph[play.stage - 1];
  const AnsiString& odd = play.oddGlyph[play.stage - 1];
  // Every cell is tested with the common glyph's box, the odd one included.
  int w = canvas.TextWidth(common);
  int h = canvas.TextHeight(common);
  TPoint mouse = ScreenToClient(GetCursorPos());
  for (int i = 0; i < kCells; ++i) {
    const auto [x, y] = geometry::CellOrigin(i);
    const AnsiString& g = i == play.oddCell ? odd : common;
    canvas.TextOut(x, y, g);
    if (x <= mouse.x && mouse.x <= x + w && y <= mouse.y && mouse.y <= y + h) {
      canvas.Brush.Style = bsSolid;
      canvas.Brush.Color = clRed;
      canvas.TextOut(x, y, g);
      canvas.Brush.Style = bsClear;
      hoverItem = i;
    }
  }
  canvas.Font.Size = 18;
  DrawScoreAndStage();
  // One second per frame at most, counted on from the old deadline: after a stall the clock
  // catches up a second a frame and keeps real time on average.
  if (!TickBefore(GetTickCount(), play.nextSecondTick)) {
    --play.timeLeft;
    play.nextSecondTick += 1000;
  }
  DrawTimeLeft();
  if (play.timeLeft <= 0) {
    // The scene stays Play: a click meanwhile finds the clock at 0 and does nothing.
    PlaySound("HAZURE", kAsync);
    ShowGameOver();
    EnterRanking();
  }
}

void TForm1::StartStage() {
  play.oddCell = Rand() % kCells;
  // A tune that failed to open is no device to play.
  if (play.stage == 1 && musicOn != 0 && MediaPlayer1.DeviceID() != 0) MediaPlayer1.Play();
  play.timeLeft += 5;
  if (play.timeLeft >= kMaxTime) play.timeLeft = kMaxTime;
  // Clicks made while the last answer's sound played must not answer this stage.
  while (PeekMessage(drainMsg, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
  }
  play.nextSecondTick = GetTickCount() + 1000;
}

void TForm1::PlayClick() {
  scene = Scene::Busy;
  if (hoverItem < 0 || play.timeLeft <= 0) {
    scene = Scene::Play;
    return;
  }
  if (hoverItem != play.oddCell) {
    PlaySound("HAZURE", kAsync);
    ShowGameOver();
    EnterRanking();
    return;
  }
  PlaySound("SEIKAI", kSync);
  play.score += 10 * play.timeLeft;
  ++play.stage;
  if (play.stage == geometry::kStages + 1) {
    if (musicOn != 0) PlayAllClearTune();
    ShowClear();
    EnterRanking();
    return;
  }
  StartStage();
  scene = Scene::Play;
}

void TForm1::PlayAllClearTune() {
  if (MediaPlayer1.DeviceID() != 0) {
    MediaPlayer1.SetNotify(false);
    MediaPlayer1.Stop();
  }
  MediaPlayer1.FileName = baseDir + "mus04.ppr";
  try {
    MediaPlayer1.Open();
  } catch (const Exception& e) {
    // The all-clear picture and the ranking still follow, without the tune.
    Application->ShowException(e);
    return;
  }
  MediaPlayer1.SetNotify(false);
  MediaPlayer1.Play();
  // The screen stands still while the tune plays. A player that never reports the end must
  // not hang the game, so the wait ends a little after the tune's own length.
  std::uint32_t length = MediaPlayer1.LengthMs();
  std::uint32_t limit = length == 0                           ? kUnknownTuneCapMs
                        : length > UINT32_MAX - kTuneMarginMs ? UINT32_MAX
                                                              : length + kTuneMarginMs;
  std::uint32_t start = GetTickCount();
  while (MediaPlayer1.Mode() != mpStopped && GetTickCount() - start < limit) {
    Os().Delay(kModePollMs);
  }
}

std::string TForm1::PlayRulesText() {
  // The bonus and the points per second are written where they are used: keep them here too.
  return "grid " + std::to_string(geometry::kColumns) + "x" + std::to_string(geometry::kRows) +
         " stages " + std::to_string(geometry::kStages) + " clock " + std::to_string(kMaxTime) +
         " bonus 5 points 10 frame 33";
}

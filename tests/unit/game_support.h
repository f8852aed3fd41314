// Helpers shared by the game's tests: starting a game, clicking cells, recording frames and
// comparing drawn texts with a reference rendering.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake/game_fixture.h"
#include "platform/system.h"

namespace gametest {

inline platform::TPoint CellOrigin(int cell) {
  return {5 + 40 * (cell / 11), 5 + 40 * (cell % 11)};
}

// A point well inside the glyph box of a cell.
inline platform::TPoint CellPoint(int cell) {
  platform::TPoint p = CellOrigin(cell);
  return {p.x + 8, p.y + 8};
}

inline std::unique_ptr<platform::TBitmap> NewBitmap(int w, int h) {
  auto b = std::make_unique<platform::TBitmap>();
  b->SetWidth(w);
  b->SetHeight(h);
  return b;
}

inline std::unique_ptr<platform::TBitmap> CopyOf(const platform::TBitmap& picture) {
  auto& src = const_cast<platform::TBitmap&>(picture);
  auto b = NewBitmap(src.Width(), src.Height());
  platform::BitBlt(b->Canvas(), 0, 0, src.Width(), src.Height(), src.Canvas(), 0, 0);
  return b;
}

// Fills a picture so that every pixel tells where it came from: red and green are the low
// bits of x and y, blue their high bits. A section copied to a wrong place shows at once.
inline void FillWithCoordinates(platform::TBitmap& b) {
  for (int y = 0; y < b.Height(); ++y) {
    for (int x = 0; x < b.Width(); ++x) {
      b.Canvas().SetPixel(x, y,
                          {static_cast<std::uint8_t>(x & 0xFF), static_cast<std::uint8_t>(y & 0xFF),
                           static_cast<std::uint8_t>((x >> 8) | (y >> 8) << 2)});
    }
  }
}

inline void Fill(platform::TBitmap& b, platform::TColor c) {
  b.Canvas().Brush.Style = platform::bsSolid;
  b.Canvas().Brush.Color = c;
  b.Canvas().FillRect({0, 0, b.Width(), b.Height()});
}

// The play field's look: grey, white text with a clear brush, at the given size. Text is UTF-8.
inline std::unique_ptr<platform::TBitmap> Reference(int points, int x, int y,
                                                    const std::string& utf8) {
  auto b = NewBitmap(640, 480);
  Fill(*b, platform::clGray);
  platform::TCanvas& c = b->Canvas();
  c.Brush.Style = platform::bsClear;
  c.Font.Color = platform::clWhite;
  c.Font.Size = points;
  c.TextOut(x, y, platform::Sjis(utf8));
  return b;
}

// Rectangles that differ, as "(x,y)" of the first differing pixel, or "" when they match.
inline std::string FirstDifference(platform::TBitmap& a, platform::TBitmap& b,
                                   const platform::TRect& r) {
  for (int y = r.Top; y < r.Bottom; ++y) {
    for (int x = r.Left; x < r.Right; ++x) {
      if (a.Canvas().Pixel(x, y) != b.Canvas().Pixel(x, y)) {
        return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
      }
    }
  }
  return "";
}

// Whether the status-line text drawn at (x, y) in frame is exactly utf8: the box compared
// runs 40 pixels past the expected text, so a longer text shows as a difference too.
inline std::string StatusTextDifference(platform::TBitmap& frame, int x, int y,
                                        const std::string& utf8) {
  auto ref = Reference(18, x, y, utf8);
  int w = ref->Canvas().TextWidth(platform::Sjis(utf8));
  int h = ref->Canvas().TextHeight(platform::Sjis(utf8));
  return FirstDifference(frame, *ref, {x, y, x + w + 40, y + h});
}

inline bool HasRed(platform::TBitmap& b) {
  for (int y = 0; y < b.Height(); ++y) {
    for (int x = 0; x < b.Width(); ++x) {
      if (b.Canvas().Pixel(x, y) == platform::clRed) return true;
    }
  }
  return false;
}

// Music calls with each run of mode queries folded into one "mode".
inline std::vector<std::string> FoldModes(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (const auto& call : log) {
    if (call == "mode" && !out.empty() && out.back() == "mode") continue;
    out.push_back(call);
  }
  return out;
}

}  // namespace gametest

// A main form ready to play: pictures loaded, music off unless a test turns it on.
class GameFixture : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    CreateForm();
    form->musicOn = 0;
    data = form->baseDir;
  }

  // What the title does for a chosen difficulty.
  void StartGame(int d) {
    form->scene = Scene::Busy;
    form->CloseDoors(d);
    form->StartStage();
    form->scene = Scene::Play;
  }

  // As a player does it: point at the cell, let a frame show it, click.
  void ClickCell(int cell) {
    platform::TPoint p = gametest::CellPoint(cell);
    os->MoveCursor(p.x, p.y);
    Frame();
    os->Click(p.x, p.y, os->now);
    Frame();
  }

  void Answer() { ClickCell(form->play.oddCell); }
  void AnswerWrong() { ClickCell((form->play.oddCell + 1) % 176); }

  // Every frame shown from now on, with the tick at which it was shown.
  void RecordFrames() {
    os->onPresent = [this](const platform::TBitmap& picture) {
      frames.push_back(gametest::CopyOf(picture));
      frameTicks.push_back(os->now);
    };
  }

  std::size_t SoundCount(const std::string& name) const {
    std::size_t n = 0;
    for (const auto& s : os->sounds) n += s.name == name;
    return n;
  }

  std::string data;  // the build folder with the pictures and tunes
  std::vector<std::unique_ptr<platform::TBitmap>> frames;
  std::vector<std::uint32_t> frameTicks;
};

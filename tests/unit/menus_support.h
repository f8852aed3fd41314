// Helpers of the menu tests: a picture drawn from a list of texts to compare a scene with,
// and clicks made the way a player makes them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/DisplayMode.h"
#include "fake/game_fixture.h"
#include "platform/bitmap.h"
#include "platform/text.h"

namespace menus_test {

struct Text {
  int x, y;
  int points;
  platform::TColor color;
  std::string utf8;
  bool redGround = false;  // the highlight: a red box just the size of the text
};

// Draws the texts over black, in order, into a fresh 640 by 480 picture.
inline void DrawReference(platform::TBitmap& out, const std::vector<Text>& texts) {
  out.SetWidth(640);
  out.SetHeight(480);
  platform::TCanvas& c = out.Canvas();
  c.Brush.Style = platform::bsSolid;
  c.Brush.Color = platform::clBlack;
  c.FillRect({0, 0, 640, 480});
  for (const Text& t : texts) {
    c.Brush.Style = t.redGround ? platform::bsSolid : platform::bsClear;
    c.Brush.Color = platform::clRed;
    c.Font.Size = t.points;
    c.Font.Color = t.color;
    c.TextOut(t.x, t.y, platform::Sjis(t.utf8));
  }
}

// Width of a text at a point size in the canvases' face.
inline int TextWidth(int points, const std::string& utf8) {
  platform::TBitmap b;
  b.SetWidth(1);
  b.SetHeight(1);
  b.Canvas().Font.Size = points;
  return b.Canvas().TextWidth(platform::Sjis(utf8));
}

inline void BlackOut(platform::TBitmap& b) {
  b.Canvas().Brush.Style = platform::bsSolid;
  b.Canvas().Brush.Color = platform::clBlack;
  b.Canvas().FillRect({0, 0, b.Width(), b.Height()});
}

// Every pixel of `actual` equals the reference drawn from `texts`.
inline ::testing::AssertionResult SamePicture(platform::TBitmap& actual,
                                              const std::vector<Text>& texts) {
  platform::TBitmap expected;
  DrawReference(expected, texts);
  int differing = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (actual.Canvas().Pixel(x, y) != expected.Canvas().Pixel(x, y)) {
        if (differing++ == 0) firstX = x, firstY = y;
      }
    }
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << differing << " pixels differ, the first at (" << firstX << ", " << firstY << ")";
}

// The 29 lines of the file for the default table, music on and the window (code page 932).
inline std::vector<std::string> DefaultFileLines() {
  return {
      "Gorbo",  "1500", "15", "Pekoto",   "1500", "15", "ZAK\x8B\xB3\x8A\xAF",      "1500", "15",
      "Tenpel", "1000", "10", "Warabeka", "1000", "10", "\x8D\xBB\x92\x6A\x8E\xDD", "1000", "10",
      "Rik",    "500",  "5",  "Nuppo",    "500",  "5",  "Pomu\x8C\x52\x91\x82",     "500",  "5",
      "1",      "0"};
}

inline std::string JoinLines(const std::vector<std::string>& lines,
                             const std::string& end = "\r\n") {
  std::string out;
  for (const std::string& l : lines) out += l + end;
  return out;
}

// A form created on the fake, with a window frame so that outer and client sizes differ.
class MenuTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    priorScreenWidth = priorScreenHeight = 0;  // as at program start
  }
  void CreateFramedForm() {
    os->frameLeft = 3, os->frameTop = 24, os->frameRight = 5, os->frameBottom = 4;
    CreateForm();
  }
  // The player's click: the pointer rests there for a frame, then presses and releases.
  void ClickAt(int x, int y) {
    os->MoveCursor(x, y);
    Frame();
    os->Click(x, y, os->now);
    app->ProcessMessages();
  }
};

}  // namespace menus_test

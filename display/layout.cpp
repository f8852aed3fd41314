// The two window layouts: full screen over the switched display, or a centred window.
#include "app/Unit1.h"
#include "app/program.h"
#include "display/DisplayMode.h"
#include "platform/system.h"

using namespace platform;

// Has to run after the mode switch, since the metrics read here give the size of the display as it
// then is.
void TForm1::ApplyFullScreenLayout() {
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  SetTop(0);
  SetLeft(0);
  SetWidth(GetSystemMetrics(SM_CXSCREEN));
  SetHeight(GetSystemMetrics(SM_CYSCREEN));
}

void TForm1::ApplyWindowedLayout() {
  SetBorderStyle(bsSingle);
  SetFormStyle(fsNormal);
  SetClientWidth(geometry::kPictureWidth);
  SetClientHeight(geometry::kPictureHeight);
  // Centred by the outer size, which includes the frame, so the border style and client size must
  // be set first.
  SetTop((GetSystemMetrics(SM_CYSCREEN) - Height()) / 2);
  SetLeft((GetSystemMetrics(SM_CXSCREEN) - Width()) / 2);
}

void TForm1::ToggleScreen() {
  if (fullScreen == 1) {
    RestoreDisplayMode();
    fullScreen = 0;
    ApplyWindowedLayout();
  } else {
    FullScreenIfPossible();
  }
  TableChanged();
}

// Falls back to the window when the switch is refused, so that the flag and the layout agree
// either way.
void TForm1::FullScreenIfPossible() {
  if (SetDisplayMode(geometry::kPictureWidth, geometry::kPictureHeight)) {
    fullScreen = 1;
    ApplyFullScreenLayout();
  } else {
    fullScreen = 0;
    ApplyWindowedLayout();
  }
}

// Drawing and measuring text in the two Japanese faces. Each implementation of the platform
// renders them its own way; the canvas only asks through this interface.
#pragma once

#include <memory>
#include <string>

#include "platform/types.h"

namespace platform {

class TBitmap;

class FontEngine {
 public:
  virtual ~FontEngine() = default;
  // Throws, naming the face and where it comes from, when a face the game draws with is not
  // installed.
  virtual void CheckFaces() {}
  // fixedPitch picks the fixed-pitch face (the name field) over the proportional one.
  virtual int LineHeight(bool fixedPitch, int pixels) = 0;
  virtual int TextWidth(bool fixedPitch, int pixels, const std::string& utf8) = 0;
  // Blends the text over the target with its cell's top-left at (x, y), clipped to the target.
  virtual void Draw(TBitmap& target, int x, int y, bool fixedPitch, int pixels, TColor color,
                    const std::string& utf8) = 0;
};

// The engines, each built only where its libraries are.
// The desktop's: faces drawn by SDL2_ttf, their files taken from the folder where Debian's
// fonts-ipafont-gothic puts them, else found by family name through fontconfig. One engine for
// the whole run (desktop platform library).
FontEngine& TtfFonts();
// Where fontconfig is needed, starts reading its configuration and caches on a thread of its
// own, so that it overlaps the window system's set-up; the first face lookup waits for it.
void PrepareTtfFaces();
// The folder (ending in '/') looked in before fontconfig; for tests.
void SetPackagedFaceFolder(const std::string& folder);
// The IPA Gothic files ipag.ttf and ipagp.ttf in `folder` (ending in '/'), rasterised by
// stb_truetype: the browser's engine, portable anywhere (platform/stb/). With takeFiles each
// face file is removed once read, so a face is held once (in the page, whose files are memory).
std::unique_ptr<FontEngine> CreateStbFonts(const std::string& folder, bool takeFiles = false);

}  // namespace platform

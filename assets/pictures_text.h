// Text for the pictures, rasterised with SDL_ttf from the IPA Gothic faces that fontconfig
// finds by family name.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "pictures_raster.h"

typedef struct _TTF_Font TTF_Font;

namespace pictures {

class Fonts {
 public:
  Fonts() = default;
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;
  ~Fonts();

  // Finds both faces; on failure returns false and says what was missing in *error.
  bool Open(std::string* error);

  // The text at a pixel size (em), cropped to its inked pixels. tracking adds that many pixels
  // between characters. Proportional face unless monospace is asked for.
  Mask Text(const std::string& utf8, int px, float tracking = 0, bool monospace = false);

  const std::string& error() const { return error_; }

 private:
  TTF_Font* Face(int px, bool monospace);

  std::string proportional_path_, monospace_path_;
  std::map<std::pair<int, bool>, TTF_Font*> open_;
  std::string error_;
  bool ttf_ready_ = false;
  bool fc_ready_ = false;
};

// Crops a mask to its inked bounding box (a 1x1 empty mask when nothing is inked).
Mask Cropped(const Mask& m);

}  // namespace pictures

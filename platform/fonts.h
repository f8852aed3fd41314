// The two Japanese faces, found by family name, and a cache of rendered texts.
#pragma once

#include <string>

#include "platform/types.h"

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace platform {

// The proportional Gothic face (the canvases' default) or the fixed-pitch one (the name field).
TTF_Font* FontFor(bool fixedPitch, int pixels);
// Width in pixels of the text in that face, measured once per text.
int TextWidthPixels(bool fixedPitch, int pixels, const std::string& utf8);
// The text rendered in that face and colour, owned by the cache; nullptr for an empty text.
SDL_Surface* RenderedText(bool fixedPitch, int pixels, TColor color, const std::string& utf8);

}  // namespace platform

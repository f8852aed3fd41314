// The desktop's text: the faces found by family name through fontconfig, drawn by SDL2_ttf.
#pragma once

#include "platform/fonts.h"

namespace platform {
namespace sdl {

// One engine for the whole run: fonts and rendered texts are used up to the last frame.
FontEngine& TtfFonts();

}  // namespace sdl
}  // namespace platform

// The game's pictures and icon, drawn from code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pictures_raster.h"
#include "pictures_text.h"

namespace pictures {

Image TitleTile();             // 128 x 96, tiles seamlessly both ways
Image Doors();                 // 640 x 480 closed gate, seams at x 320 and y 240
Image GameOver(Fonts& fonts);  // 640 x 480
Image AllClear(Fonts& fonts);  // 640 x 480
enum class PlaqueStyle { kGold, kCrimson };
// 311 x 173 plaque; doors supply the wood around it, as it hangs at (159, 285) on them.
Image Plaque(Fonts& fonts, const Image& doors, const std::string& text, PlaqueStyle style);

// Straight-alpha RGBA of the icon at size x size.
std::vector<uint8_t> Icon(Fonts& fonts, int size);

// Quantises to 8-bit RGB with a faint fixed dither against banding in dark gradients.
std::vector<uint8_t> ToRgb8(const Image& img);

}  // namespace pictures

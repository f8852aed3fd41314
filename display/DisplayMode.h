// Display-mode routines: the switch to 640 by 480 for full screen and the way back.
#pragma once

#include <cstdint>

bool SetDisplayMode(std::int32_t width, std::int32_t height);
bool RestoreDisplayMode();
std::int32_t ScreenColorDepth();

// Screen size found by the last switch attempt; both 0 until one is made.
extern std::int32_t priorScreenWidth;
extern std::int32_t priorScreenHeight;

// Display-mode routines: the switch to 640 by 480 for full screen and the way back.
#pragma once

#include <cstdint>

#include "platform/context.h"

bool SetDisplayMode(std::int32_t width, std::int32_t height);
bool RestoreDisplayMode();
std::int32_t ScreenColorDepth();

// Screen size found by the last switch attempt; both 0 until one is made.
// Kept in the current context (platform/context.h).
std::int32_t& PriorScreenWidthSlot();
std::int32_t& PriorScreenHeightSlot();
extern const platform::ContextGlobal<std::int32_t, PriorScreenWidthSlot> priorScreenWidth;
extern const platform::ContextGlobal<std::int32_t, PriorScreenHeightSlot> priorScreenHeight;

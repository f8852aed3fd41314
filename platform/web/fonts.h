// Text in the browser edition: the IPA Gothic files in `folder`, rasterised by stb_truetype.
#pragma once

#include <memory>
#include <string>

#include "platform/fonts.h"

namespace platform {
namespace web {

std::unique_ptr<FontEngine> CreateStbFonts(const std::string& folder);

}  // namespace web
}  // namespace platform

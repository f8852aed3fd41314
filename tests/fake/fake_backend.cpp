/*
 * Builds a headless backend with the platform's TrueType fonts, hands its ownership to the
 * platform and returns a reference.
 */
#include "fake/fake_backend.h"

#include <memory>

#include "platform/fonts.h"

namespace fake {

FakeBackend& InstallFake() {
  auto os = std::make_unique<FakeBackend>(platform::TtfFonts());
#ifdef MIKIWAME_DATA_DIR
  os->programPath = std::string(MIKIWAME_DATA_DIR) + "mikiwame";
#endif
  return platform::headless::Install(std::move(os));
}

}  // namespace fake

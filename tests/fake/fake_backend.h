// The headless platform as the tests use it: the desktop's faces, so pictures with text match
// the real program's, and the pictures and tunes of the build folder.
#pragma once

#include "platform/headless/backend.h"

namespace fake {

using FakeBackend = platform::headless::HeadlessBackend;
using platform::headless::SoundCall;
using platform::headless::WindowState;

// Installs a fresh headless backend as the platform's and returns it (owned by the platform).
FakeBackend& InstallFake();

}  // namespace fake

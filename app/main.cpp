// Program entry: one instance per user and display, then the application on the SDL platform.
#include <cstdio>
#include <exception>
#include <string>

#include "app/program.h"
#include "platform/backend.h"
#include "platform/native/instance_lock.h"

namespace {
constexpr int kNoDisplayExitCode = 2;
}  // namespace

int main() {
  platform::NamedLock guard;
  if (!guard.Acquire("kiwamero@" + platform::DisplaySession())) return 1;
  try {
    platform::SetBackend(platform::CreateSdlBackend());
  } catch (const std::exception& e) {
    // No window system: 1 would say another copy runs.
    std::fprintf(stderr, "見極王: %s\n", e.what());
    return kNoDisplayExitCode;
  }
  int code = RunApplication();
  guard.Release();
  platform::SetBackend(nullptr);
  return code;
}

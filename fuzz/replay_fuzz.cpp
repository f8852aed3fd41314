// libFuzzer target: CheckReplay on every input (a whole file when it starts with the magic,
// else a body put under a correct header); a failed property ends the run like a crash.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string fault = CheckReplay(std::string(reinterpret_cast<const char*>(data), size));
  if (!fault.empty()) {
    std::fprintf(stderr, "replay: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}

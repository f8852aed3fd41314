// libFuzzer target: CheckTuneLength on every input; a failed property ends the run like a crash.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string fault = CheckTuneLength(std::string(reinterpret_cast<const char*>(data), size));
  if (!fault.empty()) {
    std::fprintf(stderr, "tune_length: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}

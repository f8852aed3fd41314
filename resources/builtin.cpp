/*
 * Registers each compiled-in effect with the platform under its type and name, giving its bytes by
 * pointer and size.
 */
#include "resources/builtin.h"

#include "platform/system.h"
#include "resources/embedded.h"

namespace resources {

void RegisterBuiltInResources() {
  for (std::size_t i = 0; i < kEffectCount; ++i) {
    platform::RegisterResource(kEffects[i].type, kEffects[i].name,
                               {kEffects[i].data, kEffects[i].size});
  }
}

}  // namespace resources

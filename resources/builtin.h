#pragma once

namespace resources {

// Makes the compiled-in effects findable by name ("WAVE" resources).
void RegisterBuiltInResources();

}  // namespace resources

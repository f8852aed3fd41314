// The browser's implementation of the operating-system services.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/backend.h"

namespace platform {
namespace web {

// `folder` holds the pictures and fonts/ (fetched by the page before the game starts).
std::unique_ptr<Backend> CreateWebBackend(const std::string& folder);
// Runs about twice a second while the game waits or polls.
void SetIdleHook(std::function<void()> hook);

}  // namespace web
}  // namespace platform

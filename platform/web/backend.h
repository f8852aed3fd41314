// The browser's implementation of the operating-system services; what the program's entry
// asks of it is platform/page.h.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/page.h"

namespace platform {
namespace web {

// Files in `folder` of the page's memory, each one replaced also kept in the page's storage.
std::unique_ptr<FileStore> CreatePageFiles(const std::string& folder);

}  // namespace web
}  // namespace platform

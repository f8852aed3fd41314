#include "platform/context.h"

#include "platform/backend.h"

namespace platform {

namespace {

thread_local Context* current = nullptr;

// Never destroyed: at exit the window system may already be gone (see SetBackend).
Context& ProcessContext() {
  static Context* process = new Context;
  return *process;
}

}  // namespace

Context::Context() = default;
Context::~Context() = default;

Context& Current() {
  return current ? *current : ProcessContext();
}

UseContext::UseContext(Context& context) : previous_(current) {
  current = &context;
}

UseContext::~UseContext() {
  current = previous_;
}

}  // namespace platform

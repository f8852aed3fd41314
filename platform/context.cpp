#include "platform/context.h"

#include "platform/backend.h"

namespace platform {

// Never destroyed: at exit the window system may already be gone (see SetBackend).
Context& context_detail::ProcessContext() {
  static Context* process = new Context;
  return *process;
}

Context::Context() = default;
Context::~Context() = default;

UseContext::UseContext(Context& context) : previous_(context_detail::current) {
  context_detail::current = &context;
}

UseContext::~UseContext() {
  context_detail::current = previous_;
}

}  // namespace platform

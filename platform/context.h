// The state the platform keeps for one running program: its backend, its application, the
// random generator, the drawing switch and the late files, and the state the layers above keep
// beside it. Each thread has one current context: the process's own, unless a UseContext
// makes another current there. A program verified on its own thread owns its context; no two
// threads then share any of it.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

class Backend;
class TApplication;
class LateFiles;

class Context {
 public:
  Context();
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  std::unique_ptr<Backend> backend;
  TApplication* application = nullptr;
  std::uint32_t randState = 1;
  bool drawing = true;
  // Off: a picture file is never read; a bitmap keeps the size it was given (for a game played
  // where nobody looks).
  bool pictures = true;
  LateFiles* late = nullptr;

  // The state of a layer above, one T per context, made at first use.
  template <class T>
  T& Of() {
    static const char key = 0;  // one address per type
    for (auto& [k, state] : above_) {
      if (k == &key) return *static_cast<T*>(state.get());
    }
    above_.emplace_back(&key, std::make_shared<T>());
    return *static_cast<T*>(above_.back().second.get());
  }

 private:
  std::vector<std::pair<const void*, std::shared_ptr<void>>> above_;
};

namespace context_detail {
// Set by UseContext; the process's own until then.
inline thread_local Context* current = nullptr;
Context& ProcessContext();
}  // namespace context_detail

// This thread's current context. Inline: the game asks for it at every drawing call.
inline Context& Current() {
  Context*& c = context_detail::current;
  if (!c) c = &context_detail::ProcessContext();
  return *c;
}

// Makes a context current on this thread until the scope ends.
class UseContext {
 public:
  explicit UseContext(Context& context);
  ~UseContext();
  UseContext(const UseContext&) = delete;
  UseContext& operator=(const UseContext&) = delete;

 private:
  Context* previous_;
};

// A variable the program reads and writes as one global, kept in the current context: each
// context has its own. Slot gives the current context's.
template <class T, T& (*Slot)()>
class ContextGlobal {
 public:
  operator T&() const { return Slot(); }
  T operator->() const { return Slot(); }  // for pointers
  const ContextGlobal& operator=(const T& value) const {
    Slot() = value;
    return *this;
  }
  const ContextGlobal& operator=(const ContextGlobal& other) const {
    Slot() = other.get();
    return *this;
  }
  T& get() const { return Slot(); }
};

}  // namespace platform

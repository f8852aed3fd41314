/*
 * Runs the message loop and turns exceptions into error boxes. Waiting events go first, through
 * Dispatch to the main form; the idle hook runs once the queue is empty. Handlers run inside
 * Guarded, so one that throws a standard exception is reported and the loop goes on.
 */
#include "platform/application.h"

#include <cstdio>

#include "platform/backend.h"
#include "platform/messages.h"
#include "platform/types.h"

namespace platform {

TApplication*& ApplicationSlot() {
  return Current().application;
}

const ContextGlobal<TApplication*, ApplicationSlot> Application{};

void TApplication::Run() {
  if (terminated_ || !mainForm_) return;
  mainForm_->Show();
  while (!terminated_) {
    Event ev;
    if (Os().PollEvent(ev)) {
      Dispatch(ev);
      continue;
    }
    // Starts true so that without a hook the loop sleeps instead of spinning.
    bool done = true;
    if (OnIdle) {
      try {
        OnIdle(mainForm_, done);
      } catch (const std::exception& e) {
        // The hook did not finish: like the old loop, sleep until the next event.
        done = true;
        ShowException(e);
      }
    }
    if (done) {
      // A timeout only polls again; the hook gets its next turn after an event has been
      // dispatched.
      while (!terminated_) {
        if (Os().PollEvent(ev)) {
          Dispatch(ev);
          break;
        }
        Os().WaitEvent(1000);
      }
    }
  }
}

void TApplication::ProcessMessages() {
  Event ev;
  while (Os().PollEvent(ev)) Dispatch(ev);
}

void TApplication::WaitForMessage(std::uint32_t timeoutMs) {
  Os().WaitEvent(timeoutMs);
}

void TApplication::Dispatch(const Event& ev) {
  if (!mainForm_) return;
  Guarded([&] {
    if (ev.type == Event::CloseRequest) {
      mainForm_->Close();
    } else {
      mainForm_->HandleEvent(ev);
    }
  });
}

void TApplication::Guarded(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    ShowException(e);
  }
}

void TApplication::ShowException(const std::exception& e) {
  // Tested before the general case below, which would show the box each time.
  if (dynamic_cast<const ENoSoundOutput*>(&e)) {
    // Without a sound output every game would open with the same box: the player is told
    // once, calmly, and plays on in silence.
    std::fprintf(stderr, "%s: %s\n", Title.c_str(), e.what());
    static bool told = false;
    if (told) return;
    told = true;
    ShowMessageText(static_cast<const Exception&>(e).player());
    return;
  }
  // An exception with a player text shows that in the box and sends its technical text to stderr;
  // others show what() itself.
  const auto* own = dynamic_cast<const Exception*>(&e);
  if (own && !own->player().empty()) {
    std::fprintf(stderr, "%s: %s\n", Title.c_str(), e.what());
    ShowMessageText(own->player());
    return;
  }
  ShowMessageText(e.what());
}

void TApplication::ShowMessageText(const std::string& utf8) {
  Os().ShowError(Title, utf8);
}

std::string TApplication::ExeName() const {
  return Os().ProgramPath();
}

void TApplication::DestroyMainForm() {
  if (!mainForm_) return;
  TForm* form = mainForm_;
  // Guarded reports a failing OnDestroy, so the form is still deleted. The pointer is cleared
  // first, which makes Dispatch drop events arriving during deletion.
  Guarded([&] { form->DoDestroy(); });
  mainForm_ = nullptr;
  delete form;
}

}  // namespace platform

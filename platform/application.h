// The application object: message loop with an idle hook, message pumping and the error box.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "platform/context.h"
#include "platform/form.h"

namespace platform {

class TApplication {
 public:
  void Initialize() {}
  std::string Title;  // UTF-8; the error boxes' caption

  // Constructs the form, makes it the main form and runs its OnCreate.
  template <class F>
  void CreateForm(F*& form) {
    form = new F();
    mainForm_ = form;
    form->DoCreate();
  }
  template <class F, F*& (*Slot)()>
  void CreateForm(const ContextGlobal<F*, Slot>& form) {
    CreateForm(form.get());
  }
  TForm* MainForm() const { return mainForm_; }

  // Shows the main form and runs the message loop until Terminate. Whenever the queue is
  // empty the idle hook runs; if it leaves Done true the loop waits for the next event.
  void Run();
  // Dispatches every waiting event and returns; never calls the idle hook.
  void ProcessMessages();
  // Waits until an event is queued or timeoutMs passed, without dispatching.
  void WaitForMessage(std::uint32_t timeoutMs);
  std::function<void(TObject*, bool& Done)> OnIdle;

  void ShowException(const std::exception& e);
  void ShowMessageText(const std::string& utf8);
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  // Full path of the program's own file.
  std::string ExeName() const;
  // Runs OnDestroy and deletes the main form.
  void DestroyMainForm();

  // Runs f, showing any exception it raises in the error box (as every event handler is run).
  void Guarded(const std::function<void()>& f);

 private:
  void Dispatch(const Event& ev);
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
};

// The current context's application.
TApplication*& ApplicationSlot();
extern const ContextGlobal<TApplication*, ApplicationSlot> Application;

}  // namespace platform

#include "app/program.h"

#include <utility>

#include "app/Unit1.h"
#include "platform/backend.h"
#include "platform/context.h"
#include "platform/fonts.h"
#include "resources/builtin.h"

using namespace platform;

namespace {

// The program's hooks, its context's: a game played in a context of its own (verified, or
// watched) saves nothing and watches nothing.
struct Hooks {
  std::function<void()> save, reset;
  ReplayWatcher watch;
};

std::function<void()>& Saver() {
  return Current().Of<Hooks>().save;
}

std::function<void()>& ResetHook() {
  return Current().Of<Hooks>().reset;
}

ReplayWatcher& Watcher() {
  return Current().Of<Hooks>().watch;
}

}  // namespace

void SetReplayWatcher(ReplayWatcher watch) {
  Watcher() = std::move(watch);
}

bool WatchReplayKey(TForm1& form, const Event& ev) {
  if (ev.type != Event::KeyDown) return false;
  const int place = ev.key == Key::Digit1   ? 1
                    : ev.key == Key::Digit2 ? 2
                    : ev.key == Key::Digit3 ? 3
                                            : 0;
  if (place == 0) return false;
  const SceneRow& row = SceneRowOf(form.scene);
  const int difficulty = row.ranking;
  // A scene with keys of its own (the world ranking's chooses its difficulty with them) gets
  // them; elsewhere they do nothing.
  if (difficulty == 0) return !row.ownKeys;
  if (ev.repeat || !Watcher()) return true;
  const std::string said = Watcher()(difficulty, place, form.ranking.score[difficulty][place - 1]);
  if (!said.empty() && Application) Application->ShowMessageText(said);
  return true;
}

void RankingReset() {
  // What the reset replaces stays beside the file, so a mistaken click can be undone by hand.
  // A copy that cannot be made is said, and the reset goes on as the player asked.
  if (Application && Form1) Application->Guarded([] { Form1->KeepTableBeforeReset(); });
  if (ResetHook()) ResetHook()();
}

void SaveTable() {
  if (Application && Form1) Application->Guarded([] { Form1->WriteDataFile(); });
}

void SetRankingResetHook(std::function<void()> hook) {
  ResetHook() = std::move(hook);
}

void TableChanged() {
  if (Saver()) Saver()();
}

void SetTableSaver(std::function<void()> save) {
  Saver() = std::move(save);
}

int RunApplication() {
  resources::RegisterBuiltInResources();
  TApplication app;
  Application = &app;
  try {
    app.Initialize();
    app.Title = "見極王";
    // Without its faces every text would be empty boxes: say so, as for a missing picture.
    Os().Fonts().CheckFaces();
    app.CreateForm(Form1);
    app.Run();
  } catch (const std::exception& e) {
    app.ShowException(e);
  }
  // Reached after an exception too. The form goes while Application still points at app, and the
  // pointer is cleared before app itself ends.
  app.DestroyMainForm();
  Application = nullptr;
  return 0;
}

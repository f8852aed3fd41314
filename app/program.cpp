#include "app/program.h"

#include <utility>

#include "app/Unit1.h"
#include "platform/backend.h"
#include "platform/fonts.h"
#include "resources/builtin.h"

using namespace platform;

namespace {

std::function<void()>& Saver() {
  static std::function<void()> save;
  return save;
}

std::function<void()>& ResetHook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

void RankingReset() {
  if (ResetHook()) ResetHook()();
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
  app.DestroyMainForm();
  Application = nullptr;
  return 0;
}

#include "app/program.h"

#include "app/Unit1.h"
#include "resources/builtin.h"

using namespace platform;

int RunApplication() {
  resources::RegisterBuiltInResources();
  TApplication app;
  Application = &app;
  try {
    app.Initialize();
    app.Title = "見極王";
    app.CreateForm(Form1);
    app.Run();
  } catch (const std::exception& e) {
    app.ShowException(e);
  }
  app.DestroyMainForm();
  Application = nullptr;
  return 0;
}

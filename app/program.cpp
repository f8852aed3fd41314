#include "app/program.h"

#include "app/Unit1.h"
#include "platform/backend.h"
#include "platform/fonts.h"
#include "resources/builtin.h"

using namespace platform;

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

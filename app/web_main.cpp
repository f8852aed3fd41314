// Program entry of the browser edition. The page has fetched the pictures and fonts into
// /game/ and put the stored settings-and-ranking file into /save/. A tab may close at any
// moment, so the table is saved whenever the game changes it, not only at close.
#include "app/Unit1.h"
#include "app/program.h"
#include "platform/application.h"
#include "platform/web/backend.h"

int main() {
  platform::SetBackend(platform::web::CreateWebBackend("/game/"));
  SetTableSaver([] {
    if (platform::Application && Form1) {
      platform::Application->Guarded([] { Form1->WriteDataFile(); });
    }
  });
  int code = RunApplication();
  SetTableSaver(nullptr);
  platform::web::PageEnded();
  return code;
}

// Program entry of the browser edition. The page has fetched the pictures and fonts into
// /game/ and put the stored settings-and-ranking file into the working folder /save/. A tab
// may close at any moment, so the file the desktop writes at close is written whenever its
// contents would change, and the page keeps each new version.
#include <emscripten.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "app/Unit1.h"
#include "app/program.h"
#include "platform/application.h"
#include "platform/web/backend.h"

EM_JS(void, mk_store_file, (const char* name), { Mk.storeFile(UTF8ToString(name)); });
EM_JS(void, mk_ended, (), { Mk.ended(); });

namespace {

const char kDataFile[] = "pekoto.dat";
const char kDamagedFile[] = "pekoto.dat.damaged";

std::string Contents(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the file as the close would and hands it to the page's storage when it changed.
void KeepDataFile(bool write) {
  static std::string stored = Contents(kDataFile);
  static std::string damaged = Contents(kDamagedFile);
  if (write) Form1->WriteDataFile();
  std::string now = Contents(kDataFile);
  if (!now.empty() && now != stored) {
    stored = now;
    mk_store_file(kDataFile);
  }
  std::string aside = Contents(kDamagedFile);
  if (aside != damaged) {
    damaged = aside;
    mk_store_file(kDamagedFile);
  }
}

}  // namespace

int main() {
  if (chdir("/save") != 0) return 1;
  platform::SetBackend(platform::web::CreateWebBackend("/game/"));
  platform::web::SetIdleHook([] {
    // Only while the form lives: the close writes the file itself.
    if (platform::Application && platform::Application->MainForm() == Form1 && Form1) {
      platform::Application->Guarded([] { KeepDataFile(true); });
    }
  });
  int code = RunApplication();
  platform::web::SetIdleHook(nullptr);
  KeepDataFile(false);
  mk_ended();
  return code;
}

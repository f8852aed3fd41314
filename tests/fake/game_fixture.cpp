/*
 * Sets up the application on a headless platform for each test and takes it down again. The
 * backend goes in first, since the later steps work on top of it; the form is left to CreateForm,
 * which a test must call before Frame. TearDown destroys the form while the application and
 * backend still stand.
 */
#include "fake/game_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "resources/builtin.h"

void GameTest::SetUp() {
  os = &fake::InstallFake();
  resources::RegisterBuiltInResources();
  app = std::make_unique<platform::TApplication>();
  platform::Application = app.get();
  app->Title = "見極王";
  // A folder for what a test puts on disk; the game's own files stay in memory, named as if
  // in this folder.
  char tmpl[] = "/tmp/mikiwame-test-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so tmpl must be a writable array.
  workDir = mkdtemp(tmpl);
  os->memory.folder = workDir;
}

void GameTest::TearDown() {
  app->DestroyMainForm();
  form = nullptr;
  platform::Application = nullptr;
  app.reset();
  platform::SetBackend(nullptr);
  std::filesystem::remove_all(workDir);
}

void GameTest::CreateForm() {
  app->CreateForm(Form1);
  form = Form1;
}

void GameTest::Frame() {
  bool done = true;
  form->AppIdle(form, done);
}

void GameTest::RunLoop() {
  app->Run();
}

void GameTest::WriteFile(const std::string& name, const std::string& bytes) {
  std::string replaced, error;
  if (!os->Files().Replace(name, bytes, replaced, error)) {
    ADD_FAILURE() << "cannot write " << replaced << ": " << error;
  }
}

std::string GameTest::ReadFile(const std::string& name) {
  std::string bytes;
  bool whole = false;
  os->Files().Read(name, std::size_t(1) << 30, bytes, whole);
  return bytes;
}

bool GameTest::FileExists(const std::string& name) {
  return os->Files().Exists(name);
}

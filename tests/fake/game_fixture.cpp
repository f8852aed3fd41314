#include "fake/game_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "resources/builtin.h"

void GameTest::SetUp() {
  os = &fake::InstallFake();
  resources::RegisterBuiltInResources();
  app = std::make_unique<platform::TApplication>();
  platform::Application = app.get();
  app->Title = "見極王";
  char buf[4096];
  oldDir_ = getcwd(buf, sizeof buf) ? buf : "/";
  char tmpl[] = "/tmp/mikiwame-test-XXXXXX";
  workDir = mkdtemp(tmpl);
  if (chdir(workDir.c_str()) != 0) FAIL() << "cannot enter " << workDir;
}

void GameTest::TearDown() {
  app->DestroyMainForm();
  form = nullptr;
  platform::Application = nullptr;
  app.reset();
  platform::SetBackend(nullptr);
  if (chdir(oldDir_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << oldDir_;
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
  std::ofstream(name, std::ios::binary) << bytes;
}

std::string GameTest::ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool GameTest::FileExists(const std::string& name) {
  return std::filesystem::exists(name);
}

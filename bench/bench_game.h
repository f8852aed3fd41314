// A main form after start-up on the fake platform, in a scratch working directory.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/Unit1.h"
#include "fake/fake_backend.h"
#include "resources/builtin.h"

struct BenchGame {
  BenchGame() {
    os = &fake::InstallFake();
    resources::RegisterBuiltInResources();
    platform::Application = &app;
    char tmpl[] = "/tmp/mikiwame-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    if (chdir(dir.c_str()) != 0) std::abort();
    app.CreateForm(Form1);
  }
  ~BenchGame() {
    app.DestroyMainForm();
    platform::Application = nullptr;
    platform::SetBackend(nullptr);
    std::filesystem::remove_all(dir);
  }
  fake::FakeBackend* os;
  platform::TApplication app;
  std::string dir;
};

// A main form on the headless platform, its files in memory.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/Unit1.h"
#include "fake/fake_backend.h"

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Constructs Form1 and runs FormCreate, as the application does at start-up.
  void CreateForm();
  // One frame of the idle loop.
  void Frame();
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Runs the message loop until the form closes (queue a close first).
  void RunLoop();
  // A file in the platform's store (the settings-and-ranking file, say).
  void WriteFile(const std::string& name, const std::string& bytes);
  std::string ReadFile(const std::string& name);
  bool FileExists(const std::string& name);
  // Pixel of the frame being drawn.
  platform::TColor Pixel(int x, int y) { return form->backBuffer->Canvas().Pixel(x, y); }
  // Pixel last shown on screen.
  platform::TColor ShownPixel(int x, int y) { return form->Image1.Canvas().Pixel(x, y); }

  fake::FakeBackend* os = nullptr;
  TForm1* form = nullptr;
  std::unique_ptr<platform::TApplication> app;
  std::string workDir;  // a folder of the test's own on disk
};

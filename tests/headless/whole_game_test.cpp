// Whole games on the headless platform with the measuring-only text engine: no window, no
// sound device, no installed face and no SDL or X11 in the program.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/Unit1.h"
#include "platform/headless/backend.h"
#include "resources/builtin.h"

namespace {

using platform::headless::HeadlessBackend;

class HeadlessGame : public ::testing::Test {
 protected:
  void SetUp() override {
    os = &platform::headless::Install(std::make_unique<HeadlessBackend>());
    os->programPath = std::string(MIKIWAME_DATA_DIR) + "mikiwame";
    resources::RegisterBuiltInResources();
    app = std::make_unique<platform::TApplication>();
    platform::Application = app.get();
    app->Title = "見極王";
    app->CreateForm(Form1);
    form = Form1;
  }

  void TearDown() override {
    app->DestroyMainForm();
    platform::Application = nullptr;
    app.reset();
    platform::SetBackend(nullptr);
  }

  void Frame() {
    bool done = true;
    form->AppIdle(form, done);
  }

  // As a player does it: the pointer over the point for a frame, then a click.
  void ClickAt(int x, int y) {
    os->MoveCursor(x, y);
    Frame();
    os->Click(x, y, os->now);
    app->ProcessMessages();
    Frame();
  }

  void FramesUntilScene(Scene scene) {
    for (int i = 0; i < 2000 && form->scene != scene; ++i) Frame();
  }

  HeadlessBackend* os = nullptr;
  TForm1* form = nullptr;
  std::unique_ptr<platform::TApplication> app;
};

TEST_F(HeadlessGame, EachDifficultyFromTheTitleToTheRankingAndIntoTheFile) {
  const struct {
    int d;
    const char* name;
  } cases[] = {{1, "kan"}, {2, "bon"}, {3, "chiku"}};
  for (const auto& c : cases) {
    SCOPED_TRACE("difficulty " + std::to_string(c.d));
    FramesUntilScene(Scene::Title);
    ASSERT_EQ(form->scene, Scene::Title);
    // The title's entries stand 40 pixels apart from y 240, centred.
    ClickAt(320, 250 + 40 * (c.d - 1));
    FramesUntilScene(Scene::Play);
    ASSERT_EQ(form->scene, Scene::Play);
    ASSERT_EQ(form->play.difficulty, c.d);
    for (int s = 1; s <= 25; ++s) {
      ASSERT_EQ(form->play.stage, s);
      ASSERT_EQ(form->scene, Scene::Play);
      const int cell = form->play.oddCell;
      ClickAt(5 + 40 * (cell / 11) + 8, 5 + 40 * (cell % 11) + 8);
    }
    ASSERT_EQ(form->play.stage, 26);
    ASSERT_EQ(form->scene, Scene::RankInFirst);  // a new first place: the name is asked for
    ASSERT_TRUE(os->textInput);
    const int score = form->play.score;
    EXPECT_GT(score, 0);
    os->Type(c.name, os->now);
    os->PressKey(platform::Key::Return, os->now);
    app->ProcessMessages();
    Frame();
    EXPECT_EQ(form->scene, GameRankingOf(c.d));
    EXPECT_EQ(form->ranking.name[c.d][0], c.name);
    EXPECT_EQ(form->ranking.score[c.d][0], score);
    EXPECT_EQ(form->ranking.stage[c.d][0], "ALL");
    EXPECT_TRUE(os->errors.empty()) << os->errors.front();
    // Back to the title for the next difficulty.
    ClickAt(320, 240);
    FramesUntilScene(Scene::Title);
  }
  os->CloseWindow(os->now);
  app->Run();
  // The table file, kept in the platform's memory.
  const std::string file = os->memory.Contents("pekoto.dat");
  for (const auto& c : cases) EXPECT_NE(file.find(std::string(c.name) + "\r\n"), std::string::npos);
  EXPECT_GT(os->presents, 0);
  EXPECT_FALSE(os->sounds.empty());
}

}  // namespace

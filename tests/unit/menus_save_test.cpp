// Saving the table as the player changes it, where the program asks for that (the browser,
// whose tab can close at any moment). The desktop asks for none: MenuSettings shows the file
// waits for the close there.
#include <string>
#include <vector>

#include "app/program.h"
#include "menus_support.h"

using namespace menus_test;

namespace {

class MenuSave : public MenuTest {
 protected:
  void TearDown() override {
    SetTableSaver(nullptr);
    MenuTest::TearDown();
  }
  // The settings' entries and a point on no entry.
  static constexpr int kMusicX = 120, kMusicY = 210, kResetX = 280, kResetY = 360;
  static constexpr int kViewX = 280, kViewY = 310, kBackX = 120, kBackY = 410;
};

TEST_F(MenuSave, EachChangeThePlayerMakesIsSavedAtOnceAndNothingElse) {
  CreateFramedForm();
  std::vector<std::string> saved;  // the stored file after each save
  SetTableSaver([&] {
    form->WriteDataFile();
    saved.push_back(ReadFile("pekoto.dat"));
  });
  std::vector<std::string> lines = DefaultFileLines();

  form->scene = Scene::Settings;
  ClickAt(kMusicX, kMusicY);
  lines[27] = "0";
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved.back(), JoinLines(lines));

  // Looking at the ranking and coming back changes nothing.
  ClickAt(kViewX, kViewY);
  ClickAt(kBackX, kBackY);
  Frames(3);
  EXPECT_EQ(saved.size(), 1u);

  platform::Event key;
  key.type = platform::Event::ScreenKey;
  os->QueueNow(key);
  app->ProcessMessages();
  lines[28] = "1";
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved.back(), JoinLines(lines));

  form->play.difficulty = 3, form->play.score = 600, form->play.stage = 6;
  form->EnterRanking();
  ASSERT_EQ(form->scene, Scene::RankInThird);
  os->Type("Neu", os->now);
  app->ProcessMessages();
  EXPECT_EQ(saved.size(), 2u);  // typing is no change until Enter commits it
  os->PressKey(platform::Key::Return, os->now);
  app->ProcessMessages();
  ASSERT_EQ(saved.size(), 3u);
  lines[24] = "Neu", lines[25] = "600", lines[26] = "6";
  EXPECT_EQ(saved.back(), JoinLines(lines));

  form->scene = Scene::Settings;
  ClickAt(kResetX, kResetY);
  ASSERT_EQ(saved.size(), 4u);
  std::vector<std::string> reset = DefaultFileLines();
  reset[27] = "0", reset[28] = "1";
  EXPECT_EQ(saved.back(), JoinLines(reset));
}

}  // namespace

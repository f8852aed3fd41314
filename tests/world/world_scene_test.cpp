// The world scene of the headless game on the real service (started on 127.0.0.1, SQLite in a
// temporary folder): its setup typed on the keyboard and on a pad's on-screen keyboard, kept in
// world.conf, and what became of each game sent, as the scene shows it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "app/world/world_client.h"
#include "app/world/world_desk.h"
#include "app/world_panel.h"
#include "fake/game_fixture.h"
#include "harness.h"
#include "platform/headless/files.h"
#include "platform/headless/http.h"
#include "platform/messages.h"

namespace {

using mikiwame::server::testing::Play;
using mikiwame::server::testing::ReplayFor;
using platform::Key;
using platform::PadButton;
using platform::Sjis;
namespace messages = platform::messages;

std::string QuickReplay(int difficulty, std::uint32_t seed, int score) {
  return ReplayFor(difficulty, seed, Play{score, 5, false, 1, 300});
}

class WorldSceneOnService : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    CreateForm();
    form->musicOn = 0;
    os->CursorAway();
    form->scene = Scene::Title;
    Frame();
    desk = std::make_unique<world::Desk>(
        files, *http, [this] { return now; }, false);
    desk->Start();
    SetWorldPanel(desk.get());
  }
  void TearDown() override {
    SetWorldPanel(nullptr);
    desk.reset();
    GameTest::TearDown();
  }
  void Press(Key k) {
    os->PressKey(k, os->now);
    Frame();
  }
  void Type(const std::string& utf8) {
    os->Type(utf8, os->now);
    Frame();
  }
  void Pad(PadButton b) {
    os->PadPress(b, os->now, 20);
    Frames(4);
  }
  std::string Conf() { return files.Contents("world.conf"); }
  bool ConfHas(const std::string& line) { return Conf().find(line + "\n") != std::string::npos; }
  // Ink of the picture's rows y0..y1 over black.
  std::vector<bool> Ink(int y0, int y1) {
    std::vector<bool> ink;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < 640; ++x) ink.push_back(Pixel(x, y) != platform::clBlack);
    return ink;
  }
  void DrawOverBlack() {
    platform::TCanvas& c = form->backBuffer->Canvas();
    c.Brush.Style = platform::bsSolid;
    c.Brush.Color = platform::clBlack;
    c.FillRect({0, 0, 640, 480});
    form->DrawWorld();
  }

  mikiwame::server::testing::ServerProcess server{
      mikiwame::server::testing::FreshTarget(mikiwame::server::testing::Backend::kSqlite)};
  std::unique_ptr<platform::HttpClient> http = platform::CreateCurlHttp();
  std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
  platform::headless::MemoryFiles files;
  std::int64_t now = 1'000'000;
  std::unique_ptr<world::Desk> desk;
};

TEST_F(WorldSceneOnService, TheKeyboardSetsTheSwitchTheAddressAndTheName) {
  Press(Key::W);
  ASSERT_EQ(form->scene, Scene::World);
  Press(Key::S);
  ASSERT_EQ(form->world.setup, 0);

  // On needs an address first.
  Press(Key::Return);
  EXPECT_EQ(form->world.note, messages::kWorldNeedsAddress);
  EXPECT_FALSE(files.Exists("world.conf"));

  Press(Key::Down);
  Press(Key::Return);
  ASSERT_EQ(form->world.field, 1);
  ASSERT_TRUE(form->Edit1.Focused());
  // The scene's keys type into the field, nothing more.
  Press(Key::W);
  Press(Key::S);
  EXPECT_EQ(form->world.field, 1);
  EXPECT_FALSE(files.Exists("world.conf"));

  // Refused addresses stay in the field to be put right; Esc leaves it as it was.
  for (const char* bad : {"ftp://127.0.0.1/", "http://rank.example.org", "https://"}) {
    SCOPED_TRACE(bad);
    Type(bad);
    Press(Key::Return);
    EXPECT_EQ(form->world.note, messages::kWorldBadAddress);
    EXPECT_EQ(form->world.field, 1);
    Press(Key::Escape);
    EXPECT_EQ(form->world.field, -1);
    EXPECT_FALSE(form->Edit1.Visible());
    EXPECT_FALSE(files.Exists("world.conf"));
    Press(Key::Return);
    EXPECT_EQ(form->Edit1.Text(), "");
  }
  Type(base);
  Press(Key::Return);
  EXPECT_EQ(form->world.note, messages::kWorldSaved);
  EXPECT_EQ(form->world.field, -1);
  EXPECT_TRUE(ConfHas("address=" + base)) << Conf();
  EXPECT_TRUE(ConfHas("on=0"));
  // The name field is back as the game's name entry has it.
  EXPECT_EQ(form->Edit1.Left, 50);
  EXPECT_EQ(form->Edit1.Top, 200);
  EXPECT_EQ(form->Edit1.Width, 177);
  EXPECT_EQ(form->Edit1.MaxLength, TForm1::kNameBytes);

  Press(Key::Up);
  Press(Key::Return);
  EXPECT_TRUE(ConfHas("on=1")) << Conf();

  // The name under the name field's rules: what code page 932 lacks is refused where it shows,
  // and 16 bytes are the most.
  Press(Key::End);
  Press(Key::Return);
  ASSERT_EQ(form->world.field, 2);
  Type("山田\U0001F600");
  EXPECT_TRUE(form->Edit1.Refusing());
  Type("太郎一二三四五六");
  EXPECT_EQ(form->Edit1.Text(), Sjis("山田太郎一二三四"));
  Press(Key::Return);
  EXPECT_TRUE(ConfHas("name=山田太郎一二三四")) << Conf();
  EXPECT_EQ(desk->settings().name, Sjis("山田太郎一二三四"));

  // Back to the ranking, which the service now answers, and to the title.
  Press(Key::Escape);
  EXPECT_EQ(form->world.setup, -1);
  EXPECT_EQ(form->scene, Scene::World);
  EXPECT_EQ(desk->View(1).state, WorldState::Shown);
  Press(Key::Escape);
  EXPECT_EQ(form->scene, Scene::Title);
}

// A pad alone: Y opens the setup, A a field with the on-screen keyboard, whose first page holds
// an address's letters; Start keeps what was typed, B goes back.
TEST_F(WorldSceneOnService, APadTypesTheAddressOnTheOnScreenKeyboard) {
  os->PlugPad(os->now);
  Frame();
  Pad(PadButton::Y);
  ASSERT_EQ(form->scene, Scene::World);
  Pad(PadButton::Y);
  ASSERT_EQ(form->world.setup, 0);
  Pad(PadButton::Down);
  Pad(PadButton::A);
  ASSERT_EQ(form->world.field, 1);
  ASSERT_TRUE(form->nav.oskOpen);
  // The pad's help button stays with the field.
  Pad(PadButton::Back);
  EXPECT_EQ(form->scene, Scene::World);

  // What each key of the letter rows types (A, then B takes it back).
  std::map<char, std::pair<int, int>> keys;
  constexpr int kRows = 7, kColumns = 11;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      Pad(PadButton::A);
      const std::string text = form->Edit1.Text();
      ASSERT_EQ(text.size(), 1u) << "row " << r << " column " << c;
      keys[text[0]] = {r, c};
      Pad(PadButton::B);
      Pad(PadButton::Right);
    }
    Pad(PadButton::Down);
  }
  // Past the last letter row, the controls; one more down is the first row again.
  Pad(PadButton::Down);
  int row = 0, column = 0;
  for (char ch : base) {
    auto it = keys.find(ch);
    ASSERT_NE(it, keys.end()) << "no key for " << ch;
    for (; row < it->second.first; ++row) Pad(PadButton::Down);
    for (; row > it->second.first; --row) Pad(PadButton::Up);
    for (; column != it->second.second; column = (column + 1) % kColumns) Pad(PadButton::Right);
    Pad(PadButton::A);
  }
  EXPECT_EQ(form->Edit1.Text(), base);
  Pad(PadButton::Start);
  EXPECT_EQ(form->world.field, -1);
  EXPECT_FALSE(form->nav.oskOpen);
  EXPECT_TRUE(ConfHas("address=" + base)) << Conf();

  Pad(PadButton::X);
  EXPECT_TRUE(ConfHas("on=1")) << Conf();
  Pad(PadButton::B);
  EXPECT_EQ(form->world.setup, -1);
  Pad(PadButton::B);
  EXPECT_EQ(form->scene, Scene::Title);
}

// Sent with its place, refused with the service's reason, kept while the service is away: each
// shown in the scene, under the ranking.
TEST_F(WorldSceneOnService, EachSendsOutcomeIsShownInTheScene) {
  ASSERT_EQ(desk->Change({true, base, Sjis("山田")}), "");
  Press(Key::W);
  ASSERT_EQ(form->scene, Scene::World);
  std::vector<std::vector<bool>> seen;
  auto shown = [&](const std::string& outcome) {
    EXPECT_EQ(desk->View(1).outcome, outcome);
    DrawOverBlack();
    const std::vector<bool> ink = Ink(400, 424);
    EXPECT_NE(std::count(ink.begin(), ink.end(), true), 0) << "no outcome drawn";
    for (const auto& before : seen) EXPECT_NE(ink, before) << "two outcomes look the same";
    seen.push_back(ink);
  };

  // A game that did not rank at home goes under the setup's name.
  auto seed = desk->SeedAtPress(1);
  ASSERT_TRUE(seed);
  desk->Finished(1, *seed, "", QuickReplay(1, *seed, 900));
  shown(messages::WorldSent(1, 900));
  form->world.difficulty = 1;
  desk->Show(1);
  const WorldView v = desk->View(1);
  ASSERT_EQ(v.rows.size(), 1u);
  EXPECT_EQ(v.rows[0].name, Sjis("山田"));
  EXPECT_EQ(v.rows[0].score, 900);

  // Another difficulty's replay for the game: the service says why not.
  seed = desk->SeedAtPress(1);
  ASSERT_TRUE(seed);
  desk->Finished(1, *seed, Sjis("名"), QuickReplay(2, *seed, 500));
  const std::string refused = desk->View(1).outcome;
  const std::string prefix = messages::WorldRefused("");
  ASSERT_EQ(refused.compare(0, prefix.size(), prefix), 0) << refused;
  EXPECT_GT(refused.size(), prefix.size()) << "the service's reason is missing";
  shown(refused);

  seed = desk->SeedAtPress(1);
  ASSERT_TRUE(seed);
  server.Kill();
  desk->Finished(1, *seed, Sjis("名"), QuickReplay(1, *seed, 700));
  shown(messages::WorldKept(1));
  world::PendingResults kept(files, [this] { return now; });
  EXPECT_EQ(kept.Count(), 1u);
}

}  // namespace

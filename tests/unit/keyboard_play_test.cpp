// Playing without a pointer: whole games by keys and by a pad, the highlight handed between
// the pointer and the keys, going back, held keys, and input during long actions.
#include <cstdio>
#include <vector>

#include "game_support.h"

namespace {

using platform::Key;
using platform::PadAxis;
using platform::PadButton;

constexpr int kCentre = 8 * 11 + 5;

enum class Move { Up, Down, Left, Right, First, Last, Top, Bottom };

// Shortest way along one axis of n places from p to t: steps either way round, or a jump to
// the first or last place first (when the device has one).
void Axis(int p, int t, int n, bool jumps, Move dec, Move inc, Move first, Move last,
          std::vector<Move>& out) {
  struct Way {
    int cost;
    std::vector<Move> moves;
  };
  std::vector<Way> ways;
  ways.push_back({(t - p + n) % n, std::vector<Move>((t - p + n) % n, inc)});
  ways.push_back({(p - t + n) % n, std::vector<Move>((p - t + n) % n, dec)});
  if (jumps) {
    Way viaFirst{1 + t, {first}};
    viaFirst.moves.insert(viaFirst.moves.end(), t, inc);
    Way viaLast{n - t, {last}};
    viaLast.moves.insert(viaLast.moves.end(), n - 1 - t, dec);
    ways.push_back(viaFirst);
    ways.push_back(viaLast);
  }
  const Way* best = &ways[0];
  for (const Way& w : ways) {
    if (w.cost < best->cost) best = &w;
  }
  out.insert(out.end(), best->moves.begin(), best->moves.end());
}

// A player's route from the centre to a cell: keys have jumps on both axes, a pad has its
// shoulder buttons for the first and last column only.
std::vector<Move> Route(int to, bool rowJumps) {
  std::vector<Move> moves;
  Axis(kCentre / 11, to / 11, 16, true, Move::Left, Move::Right, Move::First, Move::Last, moves);
  Axis(kCentre % 11, to % 11, 11, rowJumps, Move::Up, Move::Down, Move::Top, Move::Bottom, moves);
  // The first press starts from the centre, so the centre itself is one step there and back.
  if (moves.empty()) moves = {Move::Right, Move::Left};
  return moves;
}

Key KeyFor(Move m) {
  static const Key keys[] = {Key::Up,   Key::Down, Key::Left,   Key::Right,
                             Key::Home, Key::End,  Key::PageUp, Key::PageDown};
  return keys[static_cast<int>(m)];
}

PadButton ButtonFor(Move m) {
  static const PadButton buttons[] = {PadButton::Up,           PadButton::Down,
                                      PadButton::Left,         PadButton::Right,
                                      PadButton::LeftShoulder, PadButton::RightShoulder};
  return buttons[static_cast<int>(m)];
}

class KeyboardPlay : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    os->CursorAway();  // the pointer is left outside the window
  }

  void Press(Key k) {
    os->PressKey(k, os->now);
    Frame();
    ++presses;
  }
  void Button(PadButton b) {
    os->PadPress(b, os->now, 20);
    Frame();
    ++presses;
  }

  // Plays a whole game from the title by keys or by pad, answering every stage, and returns
  // the presses made on the grid.
  int ClearAGame(int d, bool pad) {
    EXPECT_EQ(form->scene, Scene::Title);
    for (int i = 0; i < d; ++i) pad ? Button(PadButton::Down) : Press(Key::Down);
    EXPECT_EQ(form->hoverItem, d);
    pad ? Button(PadButton::A) : Press(Key::Return);
    EXPECT_EQ(form->scene, Scene::Play);
    EXPECT_EQ(form->play.difficulty, d);
    int gridPresses = 0;
    for (int s = 1; s <= 25; ++s) {
      EXPECT_EQ(form->play.stage, s);
      const int before = presses;
      for (Move m : Route(form->play.oddCell, !pad)) pad ? Button(ButtonFor(m)) : Press(KeyFor(m));
      // The next frame shows the cell the keys reached.
      Frame();
      EXPECT_EQ(form->hoverItem, form->play.oddCell) << "stage " << s;
      platform::TPoint p = gametest::CellOrigin(form->play.oddCell);
      EXPECT_EQ(ShownPixel(p.x, p.y), platform::clRed) << "stage " << s;
      pad ? Button(PadButton::A) : Press(Key::Return);
      gridPresses += presses - before;
    }
    EXPECT_EQ(form->play.stage, 26);
    return gridPresses;
  }

  int presses = 0;
};

TEST_F(KeyboardPlay, AWholeGameOfEachDifficultyByKeysEndsWithATypedName) {
  const int scores[] = {0, 12750, 12250, 11700};  // as fast as the mouse: no second lost
  os->PlugPad(os->now);  // a pad lies there untouched: the keyboard player gets no keyboard
  form->scene = Scene::Title;
  Frame();
  int gridPresses = 0;
  for (int d = 1; d <= 3; ++d) {
    SCOPED_TRACE("difficulty " + std::to_string(d));
    gridPresses += ClearAGame(d, false);
    EXPECT_EQ(form->play.score, scores[d]);
    ASSERT_EQ(form->scene, Scene::RankInFirst);
    Frame();
    EXPECT_FALSE(form->nav.oskOpen);
    os->Type("Key" + std::to_string(d), os->now);
    Press(Key::Return);
    EXPECT_EQ(form->scene, GameRankingOf(d));
    EXPECT_EQ(form->ranking.name[d][0], "Key" + std::to_string(d));
    EXPECT_EQ(form->ranking.stage[d][0], "ALL");
    Press(Key::Space);  // the ranking turns to the title
    EXPECT_EQ(form->scene, Scene::Title);
  }
  EXPECT_EQ(SoundCount("HAZURE"), 0u);
  std::printf("key presses per stage, answer included: %.2f over 75 stages\n", gridPresses / 75.0);
}

TEST_F(KeyboardPlay, AWholeGameByPadEndsWithANameFromTheOnScreenKeyboard) {
  os->PlugPad(os->now);
  form->scene = Scene::Title;
  Frame();
  const int gridPresses = ClearAGame(2, true);
  EXPECT_EQ(form->play.score, 12250);
  ASSERT_EQ(form->scene, Scene::RankInFirst);
  Frame();
  ASSERT_TRUE(form->nav.oskOpen);
  // "P" and "a" one row apart on the letters, "d" three keys on, then "ふ" on the kana page.
  for (PadButton b :
       {PadButton::Down, PadButton::Right, PadButton::Right, PadButton::Right, PadButton::Right,
        PadButton::A, PadButton::Down, PadButton::A, PadButton::Right, PadButton::Right,
        PadButton::Right, PadButton::A, PadButton::Y, PadButton::A}) {
    Button(b);
  }
  EXPECT_EQ(form->Edit1.Text(), platform::Sjis("Padふ"));
  // The key under the pad is drawn on red over the picture.
  bool red = false;
  for (int y = 128; y < 470 && !red; ++y) {
    for (int x = 306; x < 640 && !red; ++x) red = ShownPixel(x, y) == platform::clRed;
  }
  EXPECT_TRUE(red);
  Button(PadButton::B);  // deletes the last character
  EXPECT_EQ(form->Edit1.Text(), "Pad");
  Button(PadButton::Start);  // OK
  EXPECT_EQ(form->scene, Scene::GameRankingNormal);
  EXPECT_EQ(form->ranking.name[2][0], "Pad");
  Frame();
  EXPECT_FALSE(form->nav.oskOpen);
  Button(PadButton::A);
  EXPECT_EQ(form->scene, Scene::Title);
  std::printf("pad presses per stage, answer included: %.2f over 25 stages\n", gridPresses / 25.0);
}

TEST_F(KeyboardPlay, TheOnScreenKeyboardKeepsToTheFieldsLimit) {
  form->play.difficulty = 1;
  form->play.score = 99999;
  form->play.stage = 3;
  os->PadPress(PadButton::A, os->now, 20);  // the pad was the last thing used
  Frame();
  form->EnterRanking();
  Frame();
  ASSERT_TRUE(form->nav.oskOpen);
  for (int i = 0; i < 20; ++i) Button(PadButton::A);
  EXPECT_EQ(form->Edit1.Text(), std::string(16, 'A'));
  EXPECT_TRUE(form->Edit1.Refusing());
  // The control row: the space key enters a blank like typing one would (here refused too).
  Button(PadButton::B);
  Button(PadButton::X);
  EXPECT_EQ(form->Edit1.Text(), std::string(15, 'A') + " ");
}

TEST_F(KeyboardPlay, PointerAndKeysHandTheHighlightOver) {
  auto move = [&](int x, int y) {
    platform::Event mv;
    mv.type = platform::Event::MouseMove;
    mv.x = x, mv.y = y;
    os->QueueNow(mv);
    Frames(2);  // handled after one frame, shown by the next
  };
  form->scene = Scene::Title;
  move(322, 290);  // over "鬼凡"
  EXPECT_EQ(form->hoverItem, 2);
  Press(Key::Down);  // from the pointer's entry, which has not moved
  EXPECT_EQ(form->hoverItem, 3);
  move(322, 290);  // the same place reported again is no move
  EXPECT_EQ(form->hoverItem, 3);
  move(322, 250);  // a move takes it back
  EXPECT_EQ(form->hoverItem, 1);
  Press(Key::Up);  // round the end of the list
  EXPECT_EQ(form->hoverItem, 5);

  // The settings go in their order on screen, "画面" second.
  Press(Key::Home);
  Press(Key::Down);
  Press(Key::Down);
  Press(Key::Down);
  Press(Key::Return);
  ASSERT_EQ(form->scene, Scene::Settings);
  Frame();
  const int order[] = {1, 5, 2, 3, 4, 1};
  for (int expected : order) {
    Press(Key::Down);
    EXPECT_EQ(form->hoverItem, expected);
  }

  // On the grid the first key starts from the centre, not from the pointer's cell.
  StartGame(1);
  move(gametest::CellPoint(0).x, gametest::CellPoint(0).y);
  EXPECT_EQ(form->hoverItem, 0);
  Press(Key::Right);
  EXPECT_EQ(form->hoverItem, kCentre + 11);
  move(gametest::CellPoint(5).x, gametest::CellPoint(5).y);
  EXPECT_EQ(form->hoverItem, 5);
  Press(Key::Down);  // later keys go on from the pointer's cell
  EXPECT_EQ(form->hoverItem, 6);
  // Wrapping, and the jumps to the edges.
  const struct {
    Key key;
    int cell;
  } steps[] = {{Key::Left, 15 * 11 + 6},
               {Key::PageDown, 15 * 11 + 10},
               {Key::Down, 15 * 11},
               {Key::Right, 0},
               {Key::Up, 10},
               {Key::End, 15 * 11 + 10},
               {Key::PageUp, 15 * 11},
               {Key::Home, 0}};
  for (const auto& s : steps) {
    Press(s.key);
    EXPECT_EQ(form->hoverItem, s.cell);
  }
  // A new stage hides the keys' cell until the next key, which starts from the centre again.
  form->play.oddCell = 0;
  Press(Key::Return);
  ASSERT_EQ(form->play.stage, 2);
  Frame();
  EXPECT_EQ(form->hoverItem, -1);
  EXPECT_FALSE(gametest::HasRed(*form->backBuffer));
  Press(Key::Left);
  EXPECT_EQ(form->hoverItem, kCentre - 11);
}

TEST_F(KeyboardPlay, GoingBackIsOneStepAndNeverLeavesAGame) {
  const struct {
    Scene scene, expected;
  } cases[] = {
      {Scene::Title, Scene::Title},
      {Scene::Settings, Scene::Title},
      {Scene::SettingsRankingEasy, Scene::Settings},
      {Scene::SettingsRankingNormal, Scene::Settings},
      {Scene::SettingsRankingHard, Scene::Settings},
      {Scene::GameRankingEasy, Scene::Title},
      {Scene::GameRankingNormal, Scene::Title},
      {Scene::GameRankingHard, Scene::Title},
  };
  const struct {
    const char* name;
    std::function<void()> press;
  } ways[] = {
      {"Esc", [&] { os->PressKey(Key::Escape, os->now); }},
      {"Backspace", [&] { os->PressKey(Key::Backspace, os->now); }},
      {"pad B", [&] { os->PadPress(PadButton::B, os->now, 20); }},
  };
  for (const auto& w : ways) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << w.name << " in " << c.scene);
      form->scene = c.scene;
      Frame();
      w.press();
      Frame();
      EXPECT_EQ(form->scene, c.expected);
    }
    // During play: nothing, the game goes on.
    StartGame(1);
    Frame();
    w.press();
    Frame();
    EXPECT_EQ(form->scene, Scene::Play);
    EXPECT_EQ(form->play.stage, 1);
    // In the name field Esc and Backspace belong to the field.
    form->ResetRanking();
    form->play.score = 99999;
    form->EnterRanking();
    Frame();
    os->Type("ab", os->now);
    Frame();
    w.press();
    Frame();
    EXPECT_EQ(form->scene, Scene::RankInFirst);
    EXPECT_TRUE(form->Edit1.Focused());
    form->Edit1.SetText("");
    os->PressKey(Key::Return, os->now);
    Frame();
    form->scene = Scene::Title;
  }
}

TEST_F(KeyboardPlay, NoKeyOrButtonDoesAnythingDuringALongAction) {
  auto burst = [&](std::uint32_t from, std::uint32_t to) {
    const Key keys[] = {Key::Return, Key::Escape, Key::Right, Key::Down, Key::Space, Key::Z};
    const PadButton buttons[] = {PadButton::A, PadButton::B, PadButton::Start, PadButton::Right};
    int i = 0;
    for (std::uint32_t t = from; t < to; t += 60, ++i) {
      os->PressKey(keys[i % 6], t);
      os->PadPress(buttons[i % 4], t + 30, 10);
    }
  };
  const struct {
    const char* name;
    std::function<void()> end;
  } ends[] = {
      {"wrong answer",
       [&] {
         form->play.oddCell = 1;
         Press(Key::Right);  // the centre's right: not cell 1
         os->PressKey(Key::Return, os->now);
         burst(os->now + 1, os->now + 2000);
         Frame();
       }},
      {"empty clock",
       [&] {
         form->play.timeLeft = 1;
         form->play.nextSecondTick = os->now;
         burst(os->now + 1, os->now + 2000);
         Frame();
       }},
  };
  for (const auto& e : ends) {
    SCOPED_TRACE(e.name);
    form->scene = Scene::Title;
    Frame();
    Press(Key::Down);
    os->PressKey(Key::Return, os->now);
    burst(os->now + 1, os->now + 2000);  // the doors close meanwhile
    Frame();
    ASSERT_EQ(form->scene, Scene::Play);
    for (int i = 0; i < 100 && os->PendingEvents() > 0; ++i) Frame();
    Frame();
    EXPECT_EQ(form->play.stage, 1);
    EXPECT_EQ(form->hoverItem, -1);  // no key moved in this stage
    EXPECT_EQ(form->play.score, 0);
    e.end();
    for (int i = 0; i < 200 && os->PendingEvents() > 0; ++i) Frame();
    // The game ended in its ranking; nothing turned it to the title.
    EXPECT_EQ(form->scene, Scene::GameRankingEasy);
  }
}

TEST_F(KeyboardPlay, HeldMovesRepeatButHeldActionsDoNot) {
  StartGame(1);
  Frame();
  // The desktop repeats a held arrow: one press and 16 repeats, 17 columns on.
  os->HoldKey(Key::Right, os->now, 1000, 500, 33);
  for (int i = 0; i < 40; ++i) Frame();
  EXPECT_EQ(form->hoverItem, ((8 + 17) % 16) * 11 + 5);

  form->scene = Scene::SettingsRankingEasy;
  Frame();
  os->HoldKey(Key::Return, os->now, 1000, 500, 33);
  for (int i = 0; i < 40; ++i) Frame();
  EXPECT_EQ(form->scene, Scene::SettingsRankingNormal);
}

TEST_F(KeyboardPlay, APadsStickAndDpadRepeatWhileHeldAndStopOnRelease) {
  const struct {
    const char* name;
    std::function<void()> push, letGo;
  } ways[] = {
      {"stick", [&] { os->PadStick(PadAxis::LeftX, 30000, os->now); },
       [&] { os->PadStick(PadAxis::LeftX, 2000, os->now); }},
      {"d-pad", [&] { os->PadPress(PadButton::Right, os->now, 1000); }, [] {}},
      {"stick, pad pulled out", [&] { os->PadStick(PadAxis::LeftX, 30000, os->now); },
       [&] { os->UnplugPad(os->now); }},
  };
  for (const auto& w : ways) {
    SCOPED_TRACE(w.name);
    form->scene = Scene::Title;
    Frame();
    StartGame(1);
    os->PlugPad(os->now);
    Frame();
    // Inside the dead zone the stick moves nothing.
    os->PadStick(PadAxis::LeftX, 12000, os->now);
    os->PadStick(PadAxis::LeftY, -12000, os->now);
    Frames(20);
    EXPECT_EQ(form->hoverItem, -1);
    os->PadStick(PadAxis::LeftY, 0, os->now);
    os->PadStick(PadAxis::LeftX, 0, os->now);
    Frame();
    w.push();
    Frames(5);  // one step, then a pause before repeating
    EXPECT_EQ(form->hoverItem, kCentre + 11);
    std::uint32_t until = os->now + 830;
    while (os->now < until) Frame();
    w.letGo();
    Frame();
    const int column = form->hoverItem / 11;
    EXPECT_GE((column - 8 + 16) % 16, 6);  // repeats came, several a second
    Frames(30);
    EXPECT_EQ(form->hoverItem / 11, column);  // and stopped
  }
}

}  // namespace

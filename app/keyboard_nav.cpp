// Playing without a pointer: keys and a game controller move the same highlight the pointer
// gives, by holding the pointer on an item, and act through the click handler.
#include "app/Unit1.h"
#include "game/learn_daily.h"

using namespace platform;

namespace {

using geometry::kColumns;
using geometry::kRows;
constexpr int kCentreCell = (kColumns / 2) * kRows + kRows / 2;
// Menu items in their order on screen; the settings number "画面" 5 though it stands second.
constexpr int kMenuItems = 5;
constexpr int kTitleOrder[kMenuItems] = {1, 2, 3, 4, 5};
constexpr int kSettingsOrder[kMenuItems] = {1, 5, 2, 3, 4};
// A held pad direction steps again after this, then once per interval.
constexpr std::uint32_t kPadRepeatDelayMs = 300;
constexpr std::uint32_t kPadRepeatMs = 70;
// Stick travel (of 32767) before it counts as a direction: a resting stick drifts.
constexpr int kStickDeadZone = 16000;

}  // namespace

bool TForm1::SyncNav() {
  const int stageNow = scene == Scene::Play ? play.stage : 0;
  if (scene == nav.scene && stageNow == nav.stage) return false;
  nav.scene = scene;
  nav.stage = stageNow;
  nav.freshStage = true;
  nav.cell = kCentreCell;
  // What the keys pointed at belongs to the old picture.
  if (PointerHeld()) HoldPointerNowhere();
  return true;
}

void TForm1::FormInput(TObject*, const Event& ev) {
  if (ev.type != Event::KeyDown) {
    PadInput(ev);
    return;
  }
  nav.lastFromPad = false;
  if (!ev.repeat && WorldKey(ev.key)) return;
  if (!ev.repeat && PracticeKey(ev.key)) return;
  if (!ev.repeat && ReviewKey(ev.key)) return;
  NavCommand c;
  switch (ev.key) {
    case Key::Up:
      c = NavCommand::Up;
      break;
    case Key::Down:
      c = NavCommand::Down;
      break;
    case Key::Left:
      c = NavCommand::Left;
      break;
    case Key::Right:
      c = NavCommand::Right;
      break;
    case Key::Home:
      c = NavCommand::First;
      break;
    case Key::End:
      c = NavCommand::Last;
      break;
    case Key::PageUp:
      c = NavCommand::Top;
      break;
    case Key::PageDown:
      c = NavCommand::Bottom;
      break;
    case Key::Return:
    case Key::Space:
    case Key::Z:
      // A held key acts once: a repeat would run through the ranking pages.
      if (ev.repeat) return;
      c = NavCommand::Act;
      break;
    case Key::Escape:
    case Key::Backspace:
      if (ev.repeat) return;
      c = NavCommand::Back;
      break;
    default:
      return;
  }
  RunNavCommand(c);
}

void TForm1::RunNavCommand(NavCommand c) {
  // Long actions and the game-over after an empty clock take no input.
  const SceneRow& row = SceneRowOf(scene);
  if (!row.input || (scene == Scene::Play && play.timeLeft <= 0)) return;
  if (row.command && row.command(*this, c)) return;
  switch (c) {
    case NavCommand::Act:
      Image1Click(this);
      break;
    case NavCommand::Back: {
      // One step back, where the scene has something behind it.
      const Scene back = row.back;
      if (back != Scene::None) scene = back;
      break;
    }
    default:
      MoveHighlight(c);
      break;
  }
}

void TForm1::MoveHighlight(NavCommand c) {
  const bool changed = SyncNav();
  // The pointer's item counts while it has not moved since the keys last moved.
  const bool pointerItem = !changed && !PointerHeld();
  const Highlight highlight = SceneRowOf(scene).highlight;
  if (highlight == Highlight::Grid) {
    int cell = nav.cell;
    if (nav.freshStage) {
      cell = kCentreCell;
    } else if (pointerItem && hoverItem >= 0) {
      cell = hoverItem;
    }
    nav.freshStage = false;
    int column = cell / kRows;
    int row = cell % kRows;
    switch (c) {
      case NavCommand::Up:
        row = (row + kRows - 1) % kRows;
        break;
      case NavCommand::Down:
        row = (row + 1) % kRows;
        break;
      case NavCommand::Left:
        column = (column + kColumns - 1) % kColumns;
        break;
      case NavCommand::Right:
        column = (column + 1) % kColumns;
        break;
      case NavCommand::First:
        column = 0;
        break;
      case NavCommand::Last:
        column = kColumns - 1;
        break;
      case NavCommand::Top:
        row = 0;
        break;
      case NavCommand::Bottom:
        row = kRows - 1;
        break;
      default:
        break;
    }
    nav.cell = column * kRows + row;
    // Set at once, so an answer given before the next frame takes the cell moved to.
    hoverItem = nav.cell;
    HoldPointer(CellPoint(nav.cell));
    return;
  }
  if (highlight != Highlight::TitleMenu && highlight != Highlight::SettingsMenu) return;
  const int* order = highlight == Highlight::TitleMenu ? kTitleOrder : kSettingsOrder;
  int pos = -1;
  if (!changed) {
    for (int i = 0; i < kMenuItems; ++i) {
      if (order[i] == hoverItem) pos = i;
    }
  }
  switch (c) {
    case NavCommand::Up:
    case NavCommand::Left:
      pos = pos < 0 ? kMenuItems - 1 : (pos + kMenuItems - 1) % kMenuItems;
      break;
    case NavCommand::Down:
    case NavCommand::Right:
      pos = pos < 0 ? 0 : (pos + 1) % kMenuItems;
      break;
    case NavCommand::First:
    case NavCommand::Top:
      pos = 0;
      break;
    default:
      pos = kMenuItems - 1;
      break;
  }
  hoverItem = order[pos];
  HoldPointer(MenuItemPoint(scene, hoverItem));
}

bool TForm1::InTextEntry() const {
  return (IsRankIn(scene) || (scene == Scene::World && world.field >= 0)) && Edit1.Focused();
}

void TForm1::NavFrame() {
  SyncNav();
  if (InTextEntry()) {
    if (!nav.oskDecided) {
      // Only a player who came here on a pad gets the on-screen keyboard.
      nav.oskDecided = true;
      nav.oskOpen = nav.lastFromPad;
      nav.oskPage = nav.oskRow = nav.oskColumn = 0;
    }
  } else {
    nav.oskDecided = nav.oskOpen = false;
  }
  if (nav.holding && static_cast<std::int32_t>(GetTickCount() - nav.nextRepeat) >= 0) {
    nav.nextRepeat = GetTickCount() + kPadRepeatMs;
    PadStep(nav.held);
  }
}

void TForm1::PadStep(NavCommand c) {
  if (nav.oskOpen && InTextEntry()) {
    PadKeyboardCommand(c);
  } else {
    RunNavCommand(c);
  }
}

void TForm1::PadInput(const Event& ev) {
  auto hold = [this](NavCommand c, bool dpad) {
    nav.held = c;
    nav.holding = true;
    nav.dpad = dpad;
    nav.nextRepeat = GetTickCount() + kPadRepeatDelayMs;
    nav.lastFromPad = true;
    PadStep(c);
  };
  switch (ev.type) {
    case Event::PadRemoved:
      nav.holding = false;
      nav.stickX = nav.stickY = 0;
      break;
    case Event::PadDown: {
      nav.lastFromPad = true;
      if (InTextEntry() && !nav.oskOpen) {
        // The first press on a pad during the name brings up the keyboard, nothing more.
        nav.oskDecided = nav.oskOpen = true;
        nav.oskPage = nav.oskRow = nav.oskColumn = 0;
        break;
      }
      switch (ev.pad) {
        case PadButton::Up:
          hold(NavCommand::Up, true);
          break;
        case PadButton::Down:
          hold(NavCommand::Down, true);
          break;
        case PadButton::Left:
          hold(NavCommand::Left, true);
          break;
        case PadButton::Right:
          hold(NavCommand::Right, true);
          break;
        case PadButton::LeftShoulder:
          PadStep(NavCommand::First);
          break;
        case PadButton::RightShoulder:
          PadStep(NavCommand::Last);
          break;
        case PadButton::A:
          PadStep(NavCommand::Act);
          break;
        case PadButton::B:
          PadStep(NavCommand::Back);
          break;
        case PadButton::Start:
          if (nav.oskOpen && InTextEntry()) {
            PadKeyboardOk();
          } else if (SceneRowOf(scene).padStart) {
            RunNavCommand(NavCommand::Act);
          }
          break;
        case PadButton::X:
          if (nav.oskOpen && InTextEntry()) {
            PadKeyboardSpace();
          } else if (scene == Scene::Title) {
            EnterPractice();
          } else if (scene == Scene::Practice && practice.level != learn::kDailyLevel) {
            practice.clockOff = !practice.clockOff;
          }
          break;
        case PadButton::Y:
          if (nav.oskOpen && InTextEntry()) {
            PadKeyboardNextPage();
          } else {
            ReviewKey(Key::R);
          }
          break;
        default:
          break;
      }
      break;
    }
    case Event::PadUp:
      if (nav.holding && nav.dpad) {
        const bool same = (ev.pad == PadButton::Up && nav.held == NavCommand::Up) ||
                          (ev.pad == PadButton::Down && nav.held == NavCommand::Down) ||
                          (ev.pad == PadButton::Left && nav.held == NavCommand::Left) ||
                          (ev.pad == PadButton::Right && nav.held == NavCommand::Right);
        if (same) nav.holding = false;
      }
      break;
    case Event::PadMotion: {
      const int dir = ev.value <= -kStickDeadZone ? -1 : ev.value >= kStickDeadZone ? 1 : 0;
      if (ev.axis == PadAxis::LeftX) {
        if (dir == nav.stickX) break;
        nav.stickX = dir;
      } else if (ev.axis == PadAxis::LeftY) {
        if (dir == nav.stickY) break;
        nav.stickY = dir;
      } else {
        break;
      }
      // The stick steps along one axis at a time: the one that just left the centre.
      if (dir != 0) {
        if (ev.axis == PadAxis::LeftX) {
          hold(dir < 0 ? NavCommand::Left : NavCommand::Right, false);
        } else {
          hold(dir < 0 ? NavCommand::Up : NavCommand::Down, false);
        }
      } else if (!nav.dpad) {
        // Back to the centre on one axis: the other one, if still pushed, goes on repeating.
        if (nav.stickX != 0) {
          nav.held = nav.stickX < 0 ? NavCommand::Left : NavCommand::Right;
        } else if (nav.stickY != 0) {
          nav.held = nav.stickY < 0 ? NavCommand::Up : NavCommand::Down;
        } else {
          nav.holding = false;
        }
      }
      break;
    }
    default:
      break;
  }
}

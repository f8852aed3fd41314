/*
 * Runs a whole game without a screen, on a fake platform whose clock and events are scripted, and
 * gathers what it showed and wrote. The platform's wait hook steps a bot, which looks at the main
 * form's scene and queues input at later times on the fake clock. Depending on the run, the fake
 * platform is used bare, under a recorder, or under a backend that plays a replay. Frames and tick
 * readings are logged only while the recorder or player reports a game, so the two kinds of run
 * can be compared.
 */
#include "replay/testing/headless_player.h"

#include <memory>

#include "app/Unit1.h"
#include "fake/fake_backend.h"
#include "platform/bitmap.h"
#include "platform/fonts.h"
#include "replay/game.h"
#include "resources/builtin.h"

namespace replay::testing {

namespace {

using platform::Key;
using platform::PadButton;

constexpr int kRows = 11;
// Cells are numbered down the columns, so cell / kRows is the column and cell % kRows the row.
// This is cell 93: column 8, row 5.
constexpr int kCentreCell = 8 * kRows + 5;
constexpr std::uint32_t kStepMs = 50;
constexpr std::uint32_t kFrameMs = 33;  // between presses: every press gets its own frame
// A game that has not ended by then never will: the run closes the window.
constexpr std::uint32_t kGiveUpMs = 30 * 60 * 1000;

// Adds a log of tick readings to either backend. Both members must be set before the first
// reading, as calling an empty inGame throws.
template <class Base>
class Logged : public Base {
 public:
  using Base::Base;
  std::vector<std::uint32_t>* ticks = nullptr;
  std::function<bool()> inGame;
  std::uint32_t Ticks() override {
    std::uint32_t t = Base::Ticks();
    // Asked after the base call, so a reading that itself starts or ends the game is judged by the
    // new state.
    if (inGame()) ticks->push_back(t);
    return t;
  }
};

class Bot {
 public:
  // A recorded game takes the plan's seed from the recorder, at the press.
  Bot(const Plan& plan, fake::FakeBackend& os, bool recorded)
      : plan_(plan), os_(os), recorded_(recorded) {}

  // Called at each wait. The flags and stage_ let each phase queue its input once, although the
  // same scene is seen on many waits.
  void Step() {
    const Scene scene = Form1->scene;
    const std::uint32_t now = os_.now;
    // Seeded again at each wait on the title, so numbers drawn there in between do not shift the
    // game's own.
    if (plan_.seed && !recorded_ && scene == Scene::Title && Form1->play.difficulty == 0) {
      platform::RandSeed(*plan_.seed);
    }
    if (!pressed_) {
      pressed_ = true;
      Press(now);
    } else if (scene == Scene::Play && Form1->play.stage != stage_) {
      stage_ = Form1->play.stage;
      AnswerStage(now);
    } else if (IsRankIn(scene) && !named_) {
      named_ = true;
      if (!plan_.pasted.empty()) {
        os_.clipboard = plan_.pasted;
        os_.PressKey(Key::Paste, now + 200);
      }
      if (!plan_.name.empty()) os_.Type(plan_.name, now + plan_.nameAfterMs);
      // With the default delay, pasted text goes in at 200 ms, typing starts at 300 and Return
      // follows at 600.
      os_.PressKey(Key::Return, now + plan_.nameAfterMs + 300);
    } else if (plan_.review && scene != Scene::Review &&
               ((scene >= Scene::GameRankingEasy && scene <= Scene::GameRankingHard) ||
                scene == Scene::PracticeEnd)) {
      if (!reviewed_) os_.PressKey(Key::R, now + 300);
      reviewed_ = true;
    } else if (((scene >= Scene::GameRankingEasy && scene <= Scene::GameRankingHard) ||
                scene == Scene::PracticeEnd || scene == Scene::Review ||
                (scene == Scene::Title && Form1->play.difficulty != 0) ||
                now - start_ > kGiveUpMs) &&
               !closed_) {
      closed_ = true;
      // Keys for the review, each in a frame of its own, before the close.
      std::uint32_t at = now;
      if (scene == Scene::Review) {
        // The time moves on before each press: two keys come at 100 and 200 ms, and the close at
        // 300.
        for (Key k : plan_.reviewKeys) os_.PressKey(k, at += 100);
      }
      if (scene == Scene::PracticeEnd) {
        for (Key k : plan_.endKeys) os_.PressKey(k, at += 100);
      }
      os_.CloseWindow(at + 100);
    }
  }

 private:
  // The day's set goes before practice, and practice before the plain difficulty, when a plan asks
  // for more than one.
  void Press(std::uint32_t at) {
    if (plan_.daily) {
      os_.PressKey(Key::D, at += 100);
      for (int i = 0; i < plan_.daysBack; ++i) os_.PressKey(Key::Up, at += kStepMs);
      os_.PressKey(Key::Return, at + kStepMs);
      return;
    }
    if (plan_.practiceLevel) {
      os_.PressKey(Key::L, at += 100);
      // One Right for each listed level before the wanted one. There is no 7, so level 8 takes six
      // presses.
      for (int level : {1, 2, 3, 4, 5, 6, 8, 9, 10}) {
        if (level == plan_.practiceLevel) break;
        os_.PressKey(Key::Right, at += kStepMs);
      }
      if (plan_.clockOff) os_.PressKey(Key::C, at += kStepMs);
      os_.PressKey(Key::Return, at + kStepMs);
      return;
    }
    const int d = plan_.difficulty;
    switch (plan_.press) {
      case Device::Mouse: {
        // Called at the end of a frame's wait: frames go on every kFrameMs from here.
        platform::TPoint p = Form1->MenuItemPoint(Scene::Title, d);
        Move(p.x, p.y, at + 100);
        // The edge click comes at 8 * 33 = 264 ms, a whole number of frames from now; the usual
        // one at 250 falls between two frames.
        os_.Click(p.x, p.y, plan_.pressOnFrameEdge ? at + 8 * kFrameMs : at + 250);
        break;
      }
      case Device::Keys:
        at += 100;
        for (int i = 0; i < d; ++i) os_.PressKey(Key::Down, at + kStepMs * i);
        os_.PressKey(Key::Return, at + kStepMs * d);
        break;
      case Device::Pad:
        at += 100;
        os_.PlugPad(at);
        // The first press comes one step after the pad is plugged in. For difficulty 2, Down comes
        // at 150 and 200 ms and A at 250.
        for (int i = 0; i < d; ++i) os_.PadPress(PadButton::Down, at + kStepMs * (i + 1), 20);
        os_.PadPress(PadButton::A, at + kStepMs * (d + 1), 20);
        break;
    }
  }

  void Move(int x, int y, std::uint32_t at) {
    platform::Event mv;
    mv.type = platform::Event::MouseMove;
    mv.x = x, mv.y = y;
    os_.Queue(mv, at);
  }

  void AnswerStage(std::uint32_t now) {
    const auto& list = plan_.answers;
    // The list must not be empty. With three entries, stage 5 takes the one at index 2, the last.
    const Answer& a = list[std::min<std::size_t>(stage_ - 1, list.size() - 1)];
    if (a.what == Answer::Wait) {
      Move(700, 700, now + kStepMs);  // off the picture
      return;
    }
    // A wrong answer is the cell after the odd one; the remainder brings 175 round to 0.
    const int cell =
        a.what == Answer::Right ? Form1->play.oddCell : (Form1->play.oddCell + 1) % 176;
    std::uint32_t at = now + a.afterMs;
    if (stage_ == 1 && plan_.pauseMs > 0) {
      const bool pad = a.by == Device::Pad;
      pad ? os_.PadPress(PadButton::Start, now + kStepMs, 20) : os_.PressKey(Key::P, now + kStepMs);
      const std::uint32_t resume = now + kStepMs + plan_.pauseMs;
      pad ? os_.PadPress(PadButton::A, resume, 20) : os_.PressKey(Key::Space, resume);
      // The answer moves back by the pause's length. With 400 ms and a pause of 1000, the pause
      // starts at 50, ends at 1050 and the answer comes at 1400.
      at += plan_.pauseMs;
    }
    if (a.by == Device::Mouse) {
      platform::TPoint p = Form1->CellPoint(cell);
      // The pointer arrives 150 ms ahead of the click.
      Move(p.x + 8, p.y + 8, at - 3 * kStepMs);
      os_.Click(p.x + 8, p.y + 8, at);
      return;
    }
    // From the centre, where the first press of a stage starts, one step a press.
    const int dx = cell / kRows - kCentreCell / kRows, dy = cell % kRows - kCentreCell % kRows;
    std::vector<int> steps;  // 0 up, 1 down, 2 left, 3 right
    for (int i = 0; i < std::abs(dx); ++i) steps.push_back(dx > 0 ? 3 : 2);
    for (int i = 0; i < std::abs(dy); ++i) steps.push_back(dy > 0 ? 1 : 0);
    // For the centre cell, a step out and back still gives the stage a direction press before the
    // choice.
    if (steps.empty()) steps = {3, 2};
    static const Key keys[] = {Key::Up, Key::Down, Key::Left, Key::Right};
    static const PadButton buttons[] = {PadButton::Up, PadButton::Down, PadButton::Left,
                                        PadButton::Right};
    for (int s : steps) {
      a.by == Device::Keys ? os_.PressKey(keys[s], at) : os_.PadPress(buttons[s], at, 20);
      at += kStepMs;
    }
    a.by == Device::Keys ? os_.PressKey(Key::Return, at) : os_.PadPress(PadButton::A, at, 20);
  }

  const Plan& plan_;
  fake::FakeBackend& os_;
  const bool recorded_;
  // Reads os_, so it must stay declared after it: members are initialised in the order of
  // declaration.
  std::uint32_t start_ = os_.now;
  bool pressed_ = false, named_ = false, closed_ = false, reviewed_ = false;
  int stage_ = 0;
};

// A given replay takes precedence over `record`. With neither, the game runs but no frames or
// ticks are logged.
Run Play(const Plan& plan, bool record, const Replay* replay) {
  Run run;
  static bool registered = false;
  if (!registered) resources::RegisterBuiltInResources(), registered = true;

  // The desktop's faces, so the pictures compared carry their text.
  auto fakeOwned = std::make_unique<fake::FakeBackend>(platform::TtfFonts());
  // Stays valid when the owning pointer is moved into a wrapper or the platform, as the object
  // itself does not move. Use it only until the backend is replaced at the end.
  fake::FakeBackend& os = *fakeOwned;
  os.programPath = std::string(MIKIWAME_DATA_DIR) + "mikiwame";
  os.calendar = plan.calendar;
  for (const auto& [name, contents] : plan.files) os.memory.Put(name, contents);
  for (const std::string& tune : plan.failingTunes)
    os.failingTunes.insert(std::string(MIKIWAME_DATA_DIR) + tune);
  PlayingBackend* player = nullptr;
  RecordingBackend* recorder = nullptr;
  std::function<bool()> inGame = [] { return false; };
  if (replay) {
    auto p = std::make_unique<Logged<PlayingBackend>>(std::move(fakeOwned), *replay, FormHooks());
    player = p.get();
    inGame = [player] { return player->state() == PlayingBackend::State::Playing; };
    p->ticks = &run.ticks;
    p->inGame = inGame;
    platform::SetBackend(std::move(p));
  } else if (record) {
    auto r = std::make_unique<Logged<RecordingBackend>>(std::move(fakeOwned), FormHooks());
    recorder = r.get();
    // Recorded games take a given seed as the world ranking's games do, at the press.
    if (plan.seed) r->seedAtPress = [seed = *plan.seed](int) { return std::optional(seed); };
    // Runs after the seed hook is set, so the plan's own hook can replace it.
    if (plan.recording) plan.recording(*r);
    inGame = [recorder] { return recorder->recording(); };
    r->ticks = &run.ticks;
    r->inGame = inGame;
    platform::SetBackend(std::move(r));
  } else {
    platform::SetBackend(std::move(fakeOwned));
  }
  os.onPresent = [&run, inGame](const platform::TBitmap& b) {
    if (inGame()) run.frames.push_back(FrameHash(b));
  };
  Bot bot(plan, os, recorder != nullptr);
  os.onWait = [&bot] { bot.Step(); };
  platform::SetDrawing(plan.drawing);
  {
    platform::TApplication app;
    platform::Application = &app;
    app.Title = "見極王";
    app.CreateForm(Form1);
    // Set once the form exists and before the loop runs, so the plan decides whatever the form
    // started with.
    Form1->musicOn = plan.musicOn ? 1 : 0;
    app.Run();
    if (player) {
      run.played = player->state() == PlayingBackend::State::Ended;
      run.reason = player->reason();
    }
    if (recorder) run.replay = recorder->TakeFinished();
    run.score = Form1->play.score, run.stage = Form1->play.stage;
    run.timeLeft = Form1->play.timeLeft;
    if (plan.atEnd) plan.atEnd(*Form1);
    app.DestroyMainForm();
    platform::Application = nullptr;
  }
  // Read after the form is destroyed, to include what is written at the close, and before the
  // backend goes.
  run.dataFile = os.memory.Contents("pekoto.dat");
  run.practiceFile = os.memory.Contents("practice.conf");
  run.dailyFile = os.memory.Contents("daily.tsv");
  run.clipboard = os.clipboard;
  run.drillFile = os.memory.Contents("drill.tsv");
  run.reviewCards = os.memory.Contents("review-cards.tsv");
  run.errorBoxes = os.errors.size();
  platform::SetBackend(nullptr);
  // Drawing is a platform-wide setting, so a plan that turned it off must not affect the next run.
  platform::SetDrawing(true);
  return run;
}

}  // namespace

// `right` must not be negative, as it becomes an unsigned count. With 3, stages 1 to 3 are right
// and `last` serves stage 4 and any after it.
std::vector<Answer> Answers(int right, Device by, std::uint32_t afterMs, Answer last) {
  std::vector<Answer> a(static_cast<std::size_t>(right), Answer{Answer::Right, afterMs, by});
  a.push_back(last);
  return a;
}

// Mixes in a whole 32-bit pixel at a step, not a byte, so compare only with hashes made here. A
// bitmap without pixels gives the starting value.
std::uint64_t FrameHash(const platform::TBitmap& b) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  const std::uint32_t* p = b.Pixels();
  const std::size_t n = static_cast<std::size_t>(b.Width()) * b.Height();
  for (std::size_t i = 0; p && i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  return h;
}

Run PlayPlan(const Plan& plan, bool record) {
  return Play(plan, record, nullptr);
}

Run PlayBack(const Plan& plan, const Replay& replay) {
  return Play(plan, false, &replay);
}

}  // namespace replay::testing

#include "replay/game.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <mutex>

#include "app/Unit1.h"
#include "game/learn_daily.h"
#include "platform/bitmap.h"
#include "platform/context.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "replay/shelf.h"
#include "resources/builtin.h"

namespace replay {

namespace {

// Must equal the number of values PackForm returns. A new field has to go into PackForm,
// UnpackForm and the range table of FormValuesPlausible together, because all three go by position
// alone.
constexpr std::size_t kFormValues = 30;

// Flattens the background, navigation and pointer state into one list whose order is the recorded
// layout: index 0 is bg.x, 6 the scene, 11 the held command, 22 to 29 the pointer. Tick counts are
// stored as signed values with the same bits, so 4294967295 is kept as -1 and comes back unchanged
// in UnpackForm.
std::vector<std::int32_t> PackForm(const TForm1& f) {
  const TForm1::NavState& n = f.nav;
  const platform::TForm::PointerState p = f.Pointer();
  auto b = [](bool v) { return v ? 1 : 0; };
  return {f.bg.x,
          f.bg.y,
          f.bg.dx,
          f.bg.dy,
          f.bg.phase,
          static_cast<std::int32_t>(f.bg.phaseTick),
          static_cast<std::int32_t>(n.scene),
          n.stage,
          b(n.freshStage),
          n.cell,
          b(n.lastFromPad),
          static_cast<std::int32_t>(n.held),
          b(n.holding),
          static_cast<std::int32_t>(n.nextRepeat),
          n.stickX,
          n.stickY,
          b(n.dpad),
          b(n.oskDecided),
          b(n.oskOpen),
          n.oskPage,
          n.oskRow,
          n.oskColumn,
          b(p.held),
          b(p.heldShown),
          b(p.seen),
          b(p.pressed),
          p.heldAt.x,
          p.heldAt.y,
          p.last.x,
          p.last.y};
}

// Reads the values in exactly the order PackForm wrote them. Nothing here checks the length or the
// ranges, so the list must have passed FormValuesPlausible first. The commas between the
// assignments are comma operators, which run left to right; that is what keeps each v[i++] on its
// own field.
void UnpackForm(const std::vector<std::int32_t>& v, TForm1& f) {
  TForm1::NavState& n = f.nav;
  platform::TForm::PointerState p;
  std::size_t i = 0;
  f.bg.x = v[i++], f.bg.y = v[i++], f.bg.dx = v[i++], f.bg.dy = v[i++], f.bg.phase = v[i++];
  f.bg.phaseTick = static_cast<std::uint32_t>(v[i++]);
  n.scene = static_cast<Scene>(v[i++]), n.stage = v[i++], n.freshStage = v[i++] != 0,
  n.cell = v[i++];
  n.lastFromPad = v[i++] != 0;
  n.held = static_cast<TForm1::NavCommand>(v[i++]);
  n.holding = v[i++] != 0;
  n.nextRepeat = static_cast<std::uint32_t>(v[i++]);
  n.stickX = v[i++], n.stickY = v[i++], n.dpad = v[i++] != 0;
  n.oskDecided = v[i++] != 0, n.oskOpen = v[i++] != 0;
  n.oskPage = v[i++], n.oskRow = v[i++], n.oskColumn = v[i++];
  p.held = v[i++] != 0, p.heldShown = v[i++] != 0, p.seen = v[i++] != 0, p.pressed = v[i++] != 0;
  p.heldAt.x = v[i++], p.heldAt.y = v[i++], p.last.x = v[i++], p.last.y = v[i++];
  f.SetPointer(p);
}

// A recorded state outside what the game can be in is refused before it is played: the
// values index tables and take part in sums.
bool FormValuesPlausible(const std::vector<std::int32_t>& v) {
  // Tested first because the range checks below index up to 29 without looking at the size.
  if (v.size() != kFormValues) return false;
  auto in = [&](std::size_t i, std::int32_t lo, std::int32_t hi) {
    return v[i] >= lo && v[i] <= hi;
  };
  // Pointer coordinates may lie outside the window, but within 1048576 either way, so sums of a
  // few of them stay well inside 32 bits.
  constexpr std::int32_t kFar = 1 << 20;
  // Each number is a position in PackForm's list. Positions 5 and 13 are left out on purpose of
  // the layout: they are tick counts, for which any 32-bit value is possible. Stage goes up to 26,
  // the value it has once the 25th stage is cleared.
  return in(0, -256, 0) && in(1, -192, 0) && in(2, -4, 4) && in(3, -4, 4) && in(4, 0, 8) &&
         in(6, 0, 99) && in(7, 0, 26) && in(8, 0, 1) && in(9, 0, 175) && in(10, 0, 1) &&
         in(11, 0, static_cast<std::int32_t>(TForm1::NavCommand::Back)) && in(12, 0, 1) &&
         in(14, -1, 1) && in(15, -1, 1) && in(16, 0, 1) && in(17, 0, 1) && in(18, 0, 1) &&
         in(19, 0, 2) && in(20, 0, 15) && in(21, 0, 10) && in(22, 0, 1) && in(23, 0, 1) &&
         in(24, 0, 1) && in(25, 0, 1) && in(26, -kFar, kFar) && in(27, -kFar, kFar) &&
         in(28, -kFar, kFar) && in(29, -kFar, kFar);
}

void CaptureStart(Replay& r, Scene from) {
  TForm1& f = *Form1;
  if (from == Scene::Practice) {
    // The level stands where the difficulty does; no ranking is entered.
    r.identity = PracticeIdentity(f.practice.level, f.practice.day);
    r.start.practice = true;
    r.start.clockOff = f.practice.clockOff;
    r.start.difficulty = static_cast<std::uint8_t>(f.practice.level);
    r.start.seed = f.practice.level == learn::kDailyLevel ? learn::DailySeed(f.practice.day)
                                                          : platform::RandState();
    r.start.musicOn = f.musicOn != 0;
    r.start.fullScreen = f.fullScreen != 0;
    r.start.form = PackForm(f);
    return;
  }
  // A game starts only from the title's items 1 to 3: the item is the difficulty.
  const int d = f.hoverItem >= 1 && f.hoverItem <= 3 ? f.hoverItem : 3;
  r.identity = GameIdentity();
  r.start.difficulty = static_cast<std::uint8_t>(d);
  r.start.seed = platform::RandState();
  r.start.musicOn = f.musicOn != 0;
  r.start.fullScreen = f.fullScreen != 0;
  for (int i = 0; i < 3; ++i) r.start.rankScore[i] = f.ranking.score[d][i];
  r.start.form = PackForm(f);
}

// Called with the game's end already on the form. The entry scene tells whether and where the
// score entered the ranking, while the form's present scene tells where the game went afterwards.
void CaptureOutcome(Outcome& o, Scene entryScene) {
  const TForm1& f = *Form1;
  o.score = f.play.score;
  o.stage = f.play.stage;
  o.timeLeft = f.play.timeLeft;
  // The order of the tests matters: a return to the title wins over everything, and a clear is
  // tested before the clock, so clearing the last stage with no time left still counts as a clear.
  if (f.scene == Scene::Title) {
    o.ending = Ending::Title;
  } else if (f.play.stage == geometry::kStages + 1) {
    o.ending = Ending::Clear;
  } else if (f.play.timeLeft <= 0) {
    o.ending = Ending::TimeOut;
  } else {
    o.ending = Ending::Miss;
  }
  o.rank = 0;
  o.name.clear();
  const int d = f.play.difficulty;
  // A rank is recorded when the entry scene was a ranking entry and the form now shows the ranking
  // of that same difficulty. Otherwise the rank stays 0 and the name empty. The range test on d
  // also keeps the table lookups below within difficulties 1 to 3.
  if (IsRankIn(entryScene) && d >= 1 && d <= 3 && f.scene == GameRankingOf(d)) {
    // RankInPlace counts from 0 and Outcome from 1, hence the + 1 here and the - 1 when the name
    // is looked up.
    o.rank = static_cast<std::uint8_t>(RankInPlace(entryScene) + 1);
    o.name = f.ranking.name[d][o.rank - 1].substr(0, kMaxNameBytes);
  }
}

// These words appear in the JSON result and in the mismatch reason, so changing one changes what
// readers of that output see. The last return covers a value outside the enum.
const char* EndingName(Ending e) {
  switch (e) {
    case Ending::Miss:
      return "miss";
    case Ending::TimeOut:
      return "timeout";
    case Ending::Clear:
      return "clear";
    case Ending::Title:
      return "title";
  }
  return "unknown";
}

// Lists the fields that differ, separated by commas, for example "score 120 played, 150 recorded,
// rank 0 played, 1 recorded". Equal outcomes give an empty text.
std::string Differences(const Outcome& played, const Outcome& recorded) {
  std::string d;
  auto add = [&](const char* what, const std::string& p, const std::string& r) {
    if (p == r) return;
    d += std::string(d.empty() ? "" : ", ") + what + " " + p + " played, " + r + " recorded";
  };
  add("score", std::to_string(played.score), std::to_string(recorded.score));
  add("stage", std::to_string(played.stage), std::to_string(recorded.stage));
  add("time", std::to_string(played.timeLeft), std::to_string(recorded.timeLeft));
  add("ending", EndingName(played.ending), EndingName(recorded.ending));
  add("rank", std::to_string(played.rank), std::to_string(recorded.rank));
  // Names are code page 932 bytes while the reason is written out as UTF-8 JSON, so the bytes
  // themselves are not put in the message.
  if (played.name != recorded.name) d += std::string(d.empty() ? "" : ", ") + "name differs";
  return d;
}

// The time each stage took to answer, from what the game shows call by call.
struct AnswerClock {
  int stage = 0;  // the stage whose grid shows (or was last shown)
  bool showing = false;
  std::uint64_t shownAt = 0, clickedAt = 0;
  std::vector<std::uint32_t> took;

  // How long the last grid stood when the game ended on it (at endMs); 0 when it was
  // answered right.
  std::uint32_t LastMs(std::uint64_t endMs) const {
    if (stage < 1) return 0;
    return static_cast<std::uint32_t>((showing ? endMs : clickedAt) - shownAt);
  }

  // Takes the current state on each call and reacts to changes. With stage 3 shown at 1000 and
  // Play left at 4200, the move to stage 4 adds 3200. After a wrong answer the stage does not move
  // on, so nothing is added.
  void See(bool play, int nowStage, std::uint64_t ms) {
    if (showing && !play) {
      showing = false;
      clickedAt = ms;
    }
    // The stage >= 1 test is needed because 0 means no stage is being timed; without it, stage 1
    // would look like the successor of stage 0.
    if (nowStage == stage + 1 && stage >= 1) {
      took.push_back(static_cast<std::uint32_t>(clickedAt - shownAt));
      stage = 0;  // counted once
    }
    // Coming back to Play on a stage already timed does not restart its clock, since nowStage
    // still equals stage.
    if (play && !showing && nowStage != stage) {
      showing = true;
      stage = nowStage;
      shownAt = ms;
    }
  }
};

}  // namespace

GameHooks FormHooks() {
  GameHooks h;
  h.scene = [] { return Form1 ? Form1->scene : Scene::None; };
  h.captureStart = CaptureStart;
  h.captureOutcome = CaptureOutcome;
  h.pasteLimit = [] { return Form1 ? Form1->Edit1.MaxLength : 0; };
  return h;
}

std::uint64_t GameIdentity() {
  // Worked out once per process. A change to either text changes the hash, and replays recorded
  // under the old texts are then refused as unknown.
  static const std::uint64_t id = Fnv1a64(TForm1::StageSetsText() + "\n" + TForm1::PlayRulesText());
  return id;
}

std::uint64_t PracticeIdentity(int level, std::int32_t day) {
  return Fnv1a64(TForm1::StageSetsText() + "\n" + TForm1::PlayRulesText() + "\n" +
                 Form1->PracticeIdentityText(level, day));
}

std::unique_ptr<RecordingBackend> RecordGames(std::unique_ptr<platform::Backend> inner) {
  return std::make_unique<RecordingBackend>(std::move(inner), FormHooks());
}

void ApplyStart(const Replay& r) {
  TForm1& f = *Form1;
  const int d = r.start.difficulty;
  f.musicOn = r.start.musicOn ? 1 : 0;
  f.fullScreen = r.start.fullScreen ? 1 : 0;
  if (r.start.practice) {
    // Pressed in practice's own scene, with its level and clock.
    f.scene = Scene::Practice;
    f.practice.level = d;
    f.practice.clockOff = r.start.clockOff;
    if (d == learn::kDailyLevel) f.practice.day = learn::DayOfSeed(r.start.seed);
  } else {
    f.scene = Scene::Title;
    f.hoverItem = d;
    for (int i = 0; i < 3; ++i) f.ranking.score[d][i] = r.start.rankScore[i];
  }
  UnpackForm(r.start.form, f);
  platform::RandSeed(r.start.seed);
}

namespace {

// A practice game's pairs come from the learners' data the main form reads: its identity is
// checked once the form is there.
bool PracticeKnown(const Replay& r) {
  return !r.start.practice ||
         r.identity == PracticeIdentity(r.start.difficulty, learn::DayOfSeed(r.start.seed));
}

// From the form's creation to the end of the game: the press as recorded, then the message
// loop until the player stops.
void PlayFromPress(platform::TApplication& app, PlayingBackend* player, const Replay& r) {
  ApplyStart(r);
  // The watch sees the press leave practice's scene, as it did live.
  if (r.start.practice) player->playing();
  app.Guarded([] { Form1->Image1Click(Form1); });
  if (!player->playing()) return;
  // The press came either from the message loop or from within a frame's wait; after it,
  // the loop goes on from there: what the recording reads next tells which.
  app.ProcessMessages();
  Call a, b, c;
  if (player->PeekCall(0, a) && player->PeekCall(1, b) && player->PeekCall(2, c) &&
      a == Call::Ticks && b == Call::Ticks && c == Call::Poll) {
    platform::GetTickCount();  // the frame's wait finds its deadline passed
    platform::GetTickCount();
  } else if (!app.Terminated()) {
    bool done = true;
    try {
      Form1->AppIdle(Form1, done);
    } catch (const std::exception& e) {
      app.ShowException(e);
    }
  }
  if (!app.Terminated()) app.Run();
}

}  // namespace

namespace {

// The running game's files as a watched replay sees them: read, never changed.
class ReadOnlyFiles : public platform::FileStore {
 public:
  explicit ReadOnlyFiles(platform::FileStore& files) : files_(files) {}
  bool Read(const std::string& path, std::size_t limit, std::string& bytes, bool& whole) override {
    return files_.Read(path, limit, bytes, whole);
  }
  // Reports the failure with a reason, so a caller sees a write that did not happen rather than a
  // success.
  bool Replace(const std::string& path, const std::string&, std::string& replaced,
               std::string& error) override {
    replaced = path;
    error = "a replay being watched writes nothing";
    return false;
  }
  // Succeeds just when the path is already absent, so a caller is not told that an existing file
  // was removed. MakeFolder likewise succeeds when the folder is already there.
  bool Remove(const std::string& path) override { return !files_.Exists(path); }
  bool MakeFolder(const std::string& path) override {
    return files_.Describe(path).kind == platform::PathKind::Directory;
  }
  platform::PathInfo Describe(const std::string& path) override { return files_.Describe(path); }
  std::string FullPath(const std::string& path) override { return files_.FullPath(path); }

 private:
  platform::FileStore& files_;
};

// The running game's window, lent to a replay watched in it. The window stays as the running
// game laid it out (size, place, frame, display mode, text input). Outside the playback (the
// watched form's start-up, and what is left of its game once stopped) nothing is shown or
// heard, input is not taken, and waits pass at once on a clock of their own, so a stopped
// replay winds down without a frame or a tune.
class LentWindow : public platform::ForwardingBackend {
 public:
  LentWindow(platform::Backend& os, bool& closeAsked)
      : ForwardingBackend(os), closeAsked_(closeAsked), files_(os.Files()) {}
  PlayingBackend* player = nullptr;

  std::uint32_t Ticks() override { return inner().Ticks() + skipped_; }
  void Delay(std::uint32_t ms) override { Live() ? inner().Delay(ms) : void(skipped_ += ms); }
  bool PollEvent(platform::Event& ev) override {
    while (inner().PollEvent(ev)) {
      if (ev.type == platform::Event::CloseRequest) closeAsked_ = true;
      if (Live()) return true;
    }
    return false;
  }
  void WaitEvent(std::uint32_t timeoutMs) override {
    Live() ? inner().WaitEvent(timeoutMs) : void(skipped_ += timeoutMs);
  }
  bool TakeMouseEvent(platform::Event&) override { return false; }
  void StartTextInput(int, int, int, int) override {}
  void StopTextInput() override {}
  void SetIcon(int, int, const unsigned char*) override {}
  void SetBordered(bool) override {}
  void SetAlwaysOnTop(bool) override {}
  void SetClientSize(int, int) override {}
  void SetPosition(int, int) override {}
  void ShowWindow() override {}
  void Present(const platform::TBitmap& picture) override {
    if (Live()) inner().Present(picture);
  }
  bool SwitchMode(const platform::DisplayMode&) override { return false; }
  bool RestoreMode() override { return false; }
  bool PlayWave(const std::string& name, const unsigned char* data, std::size_t size,
                bool sync) override {
    return Live() ? inner().PlayWave(name, data, size, sync) : true;
  }
  std::unique_ptr<platform::MidiDevice> CreateMidiDevice() override;
  platform::FileStore& Files() override { return files_; }
  std::string ClipboardText() override { return {}; }

  bool Live() const { return player && player->state() == PlayingBackend::State::Playing; }

 private:
  bool& closeAsked_;
  // Handed out in place of the real file store, so file calls made through this backend cannot
  // replace or remove anything.
  ReadOnlyFiles files_;
  std::uint32_t skipped_ = 0;
};

// A tune of the watched game: heard only while it plays back.
class LentTune : public platform::MidiDevice {
 public:
  LentTune(std::unique_ptr<platform::MidiDevice> inner, const LentWindow& window)
      : inner_(std::move(inner)), window_(window) {}
  bool Open(const std::string& path, std::string& error) override {
    return inner_->Open(path, error);
  }
  void Close() override { inner_->Close(); }
  void Play() override {
    if (window_.Live()) inner_->Play();
  }
  void Stop() override { inner_->Stop(); }
  void Rewind() override { inner_->Rewind(); }
  bool Playing() override {
    if (!window_.Live()) inner_->Stop();
    return window_.Live() && inner_->Playing();
  }
  bool AtEnd() override { return !window_.Live() || inner_->AtEnd(); }
  void SetNotify(bool on) override { inner_->SetNotify(on); }
  std::uint32_t LengthMs() override { return inner_->LengthMs(); }
  bool NoOutput() override { return inner_->NoOutput(); }

 private:
  std::unique_ptr<platform::MidiDevice> inner_;
  // The tune refers to the window that created it and must not outlive it.
  const LentWindow& window_;
};

std::unique_ptr<platform::MidiDevice> LentWindow::CreateMidiDevice() {
  return std::make_unique<LentTune>(inner().CreateMidiDevice(), *this);
}

// Plays r on a platform of its own over `inner` with a main form and an application of its
// own, and takes the platform down again. `ready` sees the player before the form exists.
std::string PlayWatched(const Replay& r, std::unique_ptr<platform::Backend> inner,
                        const std::function<void(PlayingBackend*)>& ready) {
  auto owned = std::make_unique<PlayingBackend>(std::move(inner), r, FormHooks());
  PlayingBackend* player = owned.get();
  player->Watch();
  if (ready) ready(player);
  platform::SetBackend(std::move(owned));
  std::string reason;
  {
    platform::TApplication app;
    platform::Application = &app;
    app.Title = "見極王";
    player->onStop = [&app] { app.Terminate(); };
    try {
      app.CreateForm(Form1);
      // What the replay does to the ranking is never saved, not even by a saver that saves
      // each change as it comes.
      if (Form1) Form1->dataFileRead = false;
      // Nor what it does to the drill list and practice's best scores.
      if (Form1) Form1->writesLearnerFiles = false;
      if (PracticeKnown(r)) {
        PlayFromPress(app, player, r);
      } else {
        reason = "unknown stage sets or rules";
      }
    } catch (const std::exception& e) {
      reason = std::string("cannot set the game up: ") + e.what();
    }
    if (Form1) Form1->dataFileRead = false;
    app.DestroyMainForm();
    platform::Application = nullptr;
  }
  if (reason.empty() && player->state() == PlayingBackend::State::Failed &&
      player->reason() != "stopped by the watcher") {
    reason = player->reason();
  } else if (reason.empty() && player->state() != PlayingBackend::State::Ended &&
             player->state() != PlayingBackend::State::Failed) {
    reason = "the game never reached its end";
  }
  platform::SetBackend(nullptr);
  return reason;
}

}  // namespace

std::string Watch(const Replay& r, std::unique_ptr<platform::Backend> inner) {
  if (!r.start.practice && r.identity != GameIdentity()) return "unknown stage sets or rules";
  if (!FormValuesPlausible(r.start.form)) return "malformed start";
  return PlayWatched(r, std::move(inner), nullptr);
}

std::string WatchHere(const Replay& r) {
  if (!r.start.practice && r.identity != GameIdentity()) return "unknown stage sets or rules";
  if (!FormValuesPlausible(r.start.form)) return "malformed start";
  platform::Context& here = platform::Current();
  if (!here.backend) return "no window to play in";
  TForm1* const running = Form1;
  // Under the recorder: the watched game is no new game of the player's.
  platform::Backend* window = here.backend.get();
  while (auto* recorder = dynamic_cast<RecordingBackend*>(window)) window = &recorder->inner();
  bool closeAsked = false;
  std::string reason;
  {
    // The watched game has a context of its own, so the running game's form, application,
    // platform and random numbers stand as they were when it ends.
    platform::Context watched;
    watched.drawing = here.drawing;
    watched.pictures = here.pictures;
    watched.late = here.late;
    platform::UseContext use(watched);
    auto lent = std::make_unique<LentWindow>(*window, closeAsked);
    LentWindow* const lentWindow = lent.get();
    try {
      reason = PlayWatched(r, std::move(lent),
                           [lentWindow](PlayingBackend* player) { lentWindow->player = player; });
    } catch (const std::exception& e) {
      reason = std::string("cannot set the game up: ") + e.what();
    }
  }
  if (running) {
    platform::Os().SetCaption(running->Caption());
    running->Repaint();
    // The close that stopped the watching closes the game as the close button does.
    if (closeAsked) running->Close();
  }
  return reason;
}

std::function<std::string(int, int, std::int32_t)> ShelfWatcher(Shelf& shelf) {
  return [&shelf](int difficulty, int place, std::int32_t score) -> std::string {
    const std::string path = shelf.PathOf(difficulty, place);
    Replay game;
    std::string reason;
    if (!shelf.Load(difficulty, place, score, game, reason)) {
      if (platform::Files().Exists(path))
        std::fprintf(stderr, "見極王: %s: %s\n", path.c_str(), reason.c_str());
      return platform::messages::kNoReplayHere;
    }
    reason = WatchHere(game);
    if (reason.empty()) return "";
    std::fprintf(stderr, "見極王: %s: %s\n", path.c_str(), reason.c_str());
    return platform::messages::kReplayUnplayable;
  };
}

VerifyResult Verify(const std::string& bytes, const VerifyOptions& options) {
  return Verify(bytes, options,
                [](std::unique_ptr<platform::Backend> inner, const Replay& r, GameHooks hooks) {
                  return std::make_unique<PlayingBackend>(std::move(inner), r, std::move(hooks));
                });
}

VerifyResult Verify(const std::string& bytes, const VerifyOptions& options,
                    const MakePlayer& makePlayer) {
  VerifyResult result;
  Replay r;
  if (!Decode(bytes, r, result.reason)) return result;
  result.outcome = r.outcome;
  result.difficulty = r.start.difficulty;
  result.practice = r.start.practice;
  result.seed = r.start.seed;
  if (!r.start.practice && r.identity != GameIdentity()) {
    result.reason = "unknown stage sets or rules";
    return result;
  }
  if (!FormValuesPlausible(r.start.form)) {
    result.reason = "malformed start";
    return result;
  }
  static std::once_flag resources;
  std::call_once(resources, resources::RegisterBuiltInResources);

  // The game verified is a value of this call's: its own platform, application, form, random
  // numbers and switches, current on this thread only while it plays.
  platform::Context game;
  game.drawing = false;
  game.pictures = false;
  platform::UseContext use(game);
  auto null = std::make_unique<NullBackend>(options.programPath);
  NullBackend* nothing = null.get();
  auto owned = makePlayer(std::move(null), r, FormHooks());
  PlayingBackend* player = owned.get();
  platform::SetBackend(std::move(owned));
  platform::TApplication app;
  platform::Application = &app;
  app.Title = "見極王";
  player->onStop = [&app] { app.Terminate(); };
  // A stage's grid appears when the scene turns Play on a new stage; the answering click
  // leaves Play at once, and the answer was right when the stage then moves on.
  AnswerClock answers;
  // A pause hides the grid but counts as time on the stage: it can make an answer look
  // slower, never quicker.
  player->onPlaying = [&answers](std::uint64_t ms) {
    answers.See(Form1->scene == Scene::Play || Form1->scene == Scene::Paused, Form1->play.stage,
                ms);
  };

  try {
    app.CreateForm(Form1);
    Form1->writesLearnerFiles = false;  // a check keeps nothing of the player's
  } catch (const std::exception& e) {
    result.reason = std::string("cannot set the game up: ") + e.what();
  }
  if (result.reason.empty() && !PracticeKnown(r)) result.reason = "unknown stage sets or rules";
  if (result.reason.empty()) {
    PlayFromPress(app, player, r);
    switch (player->state()) {
      case PlayingBackend::State::Ended:
        result.outcome = player->played();
        result.playedMs = player->playedMs();
        result.answerMs = answers.took;
        result.lastMs = answers.LastMs(player->playedMs());
        for (int s = 0; s < geometry::kStages; ++s) {
          result.stagePairs.emplace_back(platform::ToUtf8(Form1->play.oddGlyph[s]),
                                         platform::ToUtf8(Form1->play.commonGlyph[s]));
        }
        if (!(player->played() == r.outcome)) {
          result.reason = "recorded outcome differs from the played one (" +
                          Differences(player->played(), r.outcome) + ")";
        } else {
          result.ok = true;
        }
        break;
      case PlayingBackend::State::Failed:
        result.reason = player->reason();
        break;
      default:
        result.reason = nothing->errors.empty() ? "the game never started"
                                                : "the game stopped: " + nothing->errors.front();
        break;
    }
  }
  app.DestroyMainForm();
  platform::Application = nullptr;
  platform::SetBackend(nullptr);
  return result;
}

std::string Shareable(const Replay& r) {
  // Copied in runs between clipboard records; each of those is rewritten alone, leaving the
  // records around it, and whatever no record could be read of, as they were.
  std::string stream;
  stream.reserve(r.stream.size());
  std::size_t done = 0;
  StreamReader reader(r.stream, 0);
  for (;;) {
    const std::size_t begin = reader.position();
    Call c;
    if (!reader.Skip(c)) break;
    if (c != Call::Clipboard) continue;
    const std::string record = r.stream.substr(begin, reader.position() - begin);
    std::string text;
    if (!StreamReader(record, 0).Clipboard(text)) continue;
    stream.append(r.stream, done, begin - done);
    StreamWriter cut(0);
    cut.Clipboard(platform::TEdit::PasteEquivalent(text, TForm1::kNameBytes));
    stream += cut.bytes();
    done = reader.position();
  }
  stream.append(r.stream, done, std::string::npos);
  Replay shown = r;
  shown.stream = std::move(stream);
  return Encode(shown);
}

std::string ToJson(const VerifyResult& r) {
  std::string j = "{\"valid\":";
  j += r.ok ? "true" : "false";
  if (!r.ok) j += ",\"reason\":" + platform::JsonString(r.reason);
  if (r.ok) {
    const Outcome& o = r.outcome;
    j += r.practice ? ",\"practice\":true,\"level\":" : ",\"difficulty\":";
    j += std::to_string(r.difficulty);
    j += ",\"score\":" + std::to_string(o.score);
    j += ",\"stage\":" + std::to_string(o.stage);
    j += ",\"timeLeft\":" + std::to_string(o.timeLeft);
    j += ",\"ending\":" + platform::JsonString(EndingName(o.ending));
    j += ",\"rank\":" + std::to_string(o.rank);
    j += ",\"name\":" + platform::JsonString(platform::ToUtf8(o.name));
    j += ",\"playedMs\":" + std::to_string(r.playedMs);
  }
  return j + "}";
}

}  // namespace replay

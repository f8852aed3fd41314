// The doors, the game-over and the all-clear pictures.
#include <functional>

#include "game_support.h"

using gametest::FillWithCoordinates;
using platform::TBitmap;
using platform::TColor;

namespace {

// Drives the door, game-over and all-clear routines directly and checks the pictures they present,
// the ticks between them and the state they leave. A routine returns only after its last hold, so
// RecordFrames must be installed before the call and the frames are examined afterwards. Most
// tests fill the sliding picture with coordinates first, so a pixel on screen tells which part of
// the picture landed there. The later tests cover label files that change or are absent, and
// clicks that arrive while a routine runs.
class GameTransitions : public GameFixture {};

// In a 640 by 480 picture the coordinate fill gives a blue of at most 2 | 1 << 2 = 6, far below
// 250.
constexpr TColor kStill{1, 2, 250};  // no pixel of a coordinate-filled picture has this

// A negative px is a marker, and py is then ignored.
struct Probe {
  int frame;   // frame of the slide, 0 to 10
  int x, y;    // on screen
  int px, py;  // in the sliding picture; px < 0: the still picture shows
};

TEST_F(GameTransitions, EachSlideTakesElevenFramesWithSectionsInPlace) {
  StartGame(1);
  const struct {
    const char* name;
    TBitmap* picture;
    int firstSlideFrame;  // the game-over shows its final picture first
    std::function<void()> run;
    // Frames 0, 5 and 10 are probed: nothing in yet, halfway, closed. Halfway, a 320 by 240 door
    // quarter has 160 by 120 pixels in, so screen (0,0) shows the picture's (160,120) while
    // (160,120) is still uncovered. The game-over halves shift sideways only, the all-clear halves
    // up and down only.
    std::vector<Probe> probes;
  } cases[] = {
      {"doors",
       form->doorImage.get(),
       0,
       [&] { form->CloseDoors(1); },
       {{0, 0, 0, -1, 0},
        {0, 639, 479, -1, 0},
        {5, 0, 0, 160, 120},
        {5, 159, 119, 319, 239},
        {5, 160, 120, -1, 0},
        {5, 639, 0, 479, 120},
        {5, 0, 479, 160, 359},
        {5, 639, 479, 479, 359},
        {5, 320, 240, -1, 0},
        {10, 0, 0, 0, 0},
        {10, 319, 239, 319, 239},
        {10, 320, 240, 320, 240},
        {10, 320, 0, 320, 0},
        {10, 0, 240, 0, 240},
        {10, 639, 479, 639, 479}}},
      {"game over",
       form->overImage.get(),
       1,
       [&] { form->ShowGameOver(); },
       {{0, 0, 0, -1, 0},
        {0, 639, 479, -1, 0},
        {5, 0, 0, 160, 0},
        {5, 159, 300, 319, 300},
        {5, 160, 300, -1, 0},
        {5, 479, 300, -1, 0},
        {5, 480, 10, 320, 10},
        {5, 639, 479, 479, 479},
        {10, 319, 0, 319, 0},
        {10, 320, 0, 320, 0},
        {10, 0, 479, 0, 479},
        {10, 639, 479, 639, 479}}},
      {"all clear",
       form->clearImage.get(),
       0,
       [&] { form->ShowClear(); },
       {{0, 0, 0, -1, 0},
        {0, 639, 479, -1, 0},
        {5, 0, 0, 0, 120},
        {5, 600, 119, 600, 239},
        {5, 300, 120, -1, 0},
        {5, 300, 359, -1, 0},
        {5, 10, 360, 10, 240},
        {5, 639, 479, 639, 359},
        {10, 0, 239, 0, 239},
        {10, 0, 240, 0, 240},
        {10, 639, 479, 639, 479}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FillWithCoordinates(*c.picture);
    gametest::Fill(*form->backBuffer, kStill);
    frames.clear();
    frameTicks.clear();
    // Setting the callback again replaces the previous one, so a frame is not recorded twice in
    // later cases.
    RecordFrames();
    c.run();
    // Must stop on a wrong count, because the checks below index up to firstSlideFrame + 10: 12
    // frames for the game over, 11 for the others.
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(c.firstSlideFrame + 11));
    for (const Probe& p : c.probes) {
      TColor shown = frames[c.firstSlideFrame + p.frame]->Canvas().Pixel(p.x, p.y);
      // The snapshot is read after the run, so it must still hold the picture that the sections
      // slid over.
      TColor expected = p.px < 0 ? form->snapshot->Canvas().Pixel(p.x, p.y)
                                 : c.picture->Canvas().Pixel(p.px, p.py);
      EXPECT_EQ(shown, expected) << "frame " << p.frame << " at " << p.x << "," << p.y;
    }
    for (int k = 1; k < 11; ++k) {
      // Only gaps inside the slide count; the longer gap before the game-over's slide lies outside
      // this loop.
      EXPECT_EQ(frameTicks[c.firstSlideFrame + k] - frameTicks[c.firstSlideFrame + k - 1], 33u);
    }
    // Every routine ends on a two-second hold of its last picture.
    EXPECT_EQ(os->now - frameTicks.back(), 33u + 2000u);
  }
  // The game-over's final picture stands half a second before the slide.
  gametest::Fill(*form->backBuffer, kStill);
  frames.clear();
  frameTicks.clear();
  // The callback from the loop is still installed, so this run fills the cleared frameTicks: entry
  // 0 is the final picture, entry 1 the first slide frame.
  form->ShowGameOver();
  EXPECT_EQ(frameTicks[1] - frameTicks[0], 500u);
}

// Each labelled difficulty is followed by difficulty 1, where even the points inside the box must
// show the plain door picture.
TEST_F(GameTransitions, DoorsCarryTheLabelOfTheirDifficultyOnlyInTheirLabelBox) {
  FillWithCoordinates(*form->doorImage);
  const struct {
    int d;
    const char* label;  // none for difficulty 1
  } cases[] = {{2, "nl.lc"}, {1, nullptr}, {3, "df.lc"}, {1, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE("difficulty " + std::to_string(c.d));
    frames.clear();
    RecordFrames();
    form->CloseDoors(c.d);
    ASSERT_EQ(frames.size(), 11u);
    TBitmap& closed = *frames[10];
    // Stays unloaded for difficulty 1; inLabel is false then, so its pixels are not read.
    TBitmap label;
    if (c.label) label.LoadFromFile(data + c.label);
    // The first three points lie in the box, two of them its corners; the next four are one pixel
    // past its left, right, top and bottom edges. Both ends are inclusive, so the box is 311 by
    // 173 and (469,457) maps to label pixel (310,172).
    const struct {
      int x, y;
    } points[] = {{159, 285}, {469, 457}, {300, 400}, {158, 285}, {470, 457},
                  {159, 284}, {300, 458}, {0, 0},     {639, 479}};
    for (const auto& p : points) {
      bool inLabel = c.label && p.x >= 159 && p.x <= 469 && p.y >= 285 && p.y <= 457;
      TColor expected = inLabel ? label.Canvas().Pixel(p.x - 159, p.y - 285)
                                : form->doorImage->Canvas().Pixel(p.x, p.y);
      EXPECT_EQ(closed.Canvas().Pixel(p.x, p.y), expected) << p.x << "," << p.y;
    }
    EXPECT_EQ(form->play.difficulty, c.d);
  }
}

TEST_F(GameTransitions, ALabelFileIsReadAnewAtEveryGameAndOnlyItsTopLeftCounts) {
  FillWithCoordinates(*form->doorImage);
  // Label names are appended directly to the folder, hence the closing slash.
  form->baseDir = workDir + "/";
  const TColor red{200, 10, 10}, green{10, 200, 10}, blue{10, 10, 200};
  auto first = gametest::NewBitmap(311, 173);
  gametest::Fill(*first, red);
  first->SaveToFile(workDir + "/df.lc");
  RecordFrames();
  form->CloseDoors(3);
  EXPECT_EQ(frames.back()->Canvas().Pixel(300, 400), red);

  // A bigger label, blue beyond its top-left 311 by 173.
  auto second = gametest::NewBitmap(400, 300);
  gametest::Fill(*second, blue);
  second->Canvas().Brush.Color = green;
  second->Canvas().FillRect({0, 0, 311, 173});
  second->SaveToFile(workDir + "/df.lc");
  frames.clear();
  form->CloseDoors(3);
  TBitmap& closed = *frames.back();
  EXPECT_EQ(closed.Canvas().Pixel(300, 400), green);
  EXPECT_EQ(closed.Canvas().Pixel(469, 457), green);
  // Drawn whole, the 400 by 300 label would reach x 558 and y 584, so the first two points would
  // turn blue if it were not cut at 311 by 173.
  for (auto p : {platform::TPoint{470, 457}, {469, 458}, {600, 470}}) {
    EXPECT_EQ(closed.Canvas().Pixel(p.x, p.y), form->doorImage->Canvas().Pixel(p.x, p.y))
        << p.x << "," << p.y;
  }
}

// The label has to be opened before the difficulty changes, a sound plays or a frame is presented,
// so that a failed load leaves the running game as it was.
TEST_F(GameTransitions, AMissingLabelStopsTheDoorsBeforeAnythingMoves) {
  StartGame(1);
  form->baseDir = workDir + "/";
  std::size_t sounds = os->sounds.size();
  int presents = os->presents;
  try {
    form->CloseDoors(2);
    ADD_FAILURE() << "no error";
  } catch (const platform::EFOpenError& e) {
    EXPECT_NE(std::string(e.what()).find(workDir + "/nl.lc"), std::string::npos) << e.what();
  }
  EXPECT_EQ(form->play.difficulty, 1);
  EXPECT_EQ(os->sounds.size(), sounds);
  EXPECT_EQ(os->presents, presents);
}

TEST_F(GameTransitions, AMissingLabelFromTheTitleShowsTheErrorAndGoesBackToTheTitle) {
  form->baseDir = workDir + "/";
  form->scene = Scene::Title;
  form->hoverItem = 2;  // "鬼凡" under the mouse in the last title frame
  os->Click(320, 240, os->now);
  // The click is dispatched with no frame requested in between, so it acts on the hoverItem set
  // above.
  app->ProcessMessages();
  ASSERT_EQ(os->errors.size(), 1u);
  EXPECT_NE(os->errors[0].find("nl.lc"), std::string::npos) << os->errors[0];
  EXPECT_EQ(form->scene, Scene::Title);
  EXPECT_EQ(form->play.difficulty, 0);
  EXPECT_EQ(SoundCount("DOCK"), 0u);
}

// Each transition runs twice from the same start, once with clicks raining on it; the game
// must end up the same.
TEST_F(GameTransitions, ClicksDuringATransitionChangeNothing) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::function<void()> run;
  };
  auto pointAtOddCell = [&] {
    platform::TPoint p = gametest::CellPoint(form->play.oddCell);
    os->MoveCursor(p.x, p.y);
    Frame();
  };
  const Case cases[] = {
      {"doors", [&] { form->scene = Scene::Busy; }, [&] { form->CloseDoors(2); }},
      {"game over after a wrong click",
       [&] {
         StartGame(1);
         pointAtOddCell();
         // The pointer rests on the odd cell but the highlight is moved to the next one, so
         // PlayClick gets a wrong answer while the clicks rained later aim at the right one. The
         // remainder wraps cell 175 to 0.
         form->hoverItem = (form->play.oddCell + 1) % 176;
       },
       [&] { form->PlayClick(); }},
      {"game over after the clock ran out",
       [&] {
         StartGame(1);
         pointAtOddCell();
         // With one second left and its tick already due, the next frame empties the clock.
         form->play.timeLeft = 1;
         form->play.nextSecondTick = os->now;
       },
       [&] { Frame(); }},
      {"all clear",
       [&] {
         StartGame(1);
         // Stage 25 is the last, so a right answer here leads to the all-clear picture.
         form->play.stage = 25;
         pointAtOddCell();
       },
       [&] { form->PlayClick(); }},
  };
  struct Outcome {
    Scene scene;
    int stage, score, timeLeft, difficulty, oddCell, hoverItem, presents;
    std::vector<std::string> sounds;
    std::vector<std::int32_t> ranking;
    bool operator==(const Outcome& o) const {
      return scene == o.scene && stage == o.stage && score == o.score && timeLeft == o.timeLeft &&
             difficulty == o.difficulty && oddCell == o.oddCell && hoverItem == o.hoverItem &&
             presents == o.presents && sounds == o.sounds && ranking == o.ranking;
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome outcomes[2];
    for (int withClicks = 0; withClicks < 2; ++withClicks) {
      app->DestroyMainForm();
      CreateForm();
      form->musicOn = 0;
      // Both runs must draw the same odd cells, or their outcomes would differ without any click.
      platform::RandSeed(7);
      c.prepare();
      os->sounds.clear();
      int presents = os->presents;
      if (withClicks) {
        platform::TPoint p = gametest::CellPoint(form->play.oddCell);
        // The doors take at least 10 * 33 + 33 + 2000 = 2363 ticks, so even the click at 2200
        // falls within the final hold.
        for (std::uint32_t at : {50u, 300u, 1000u, 2200u}) os->Click(p.x, p.y, os->now + at);
      }
      c.run();
      // The clicks must be used up inside the transition; one left in the queue would act on the
      // scene that follows.
      EXPECT_EQ(os->PendingEvents(), 0u);
      Outcome& o = outcomes[withClicks];
      o = {form->scene,           form->play.stage,
           form->play.score,      form->play.timeLeft,
           form->play.difficulty, form->play.oddCell,
           form->hoverItem,       os->presents - presents,
           os->SoundNames(),      {}};
      for (int d = 1; d <= 3; ++d) {
        for (int r = 0; r < 3; ++r) o.ranking.push_back(form->ranking.score[d][r]);
      }
    }
    EXPECT_TRUE(outcomes[0] == outcomes[1])
        << "scene " << outcomes[0].scene << " vs " << outcomes[1].scene << ", stage "
        << outcomes[0].stage << " vs " << outcomes[1].stage;
  }
}

}  // namespace

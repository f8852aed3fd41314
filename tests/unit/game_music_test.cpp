// The music player as games use it: which calls, in which order, and what happens when a
// tune cannot be opened or never ends.
#include <algorithm>
#include <fstream>

#include "game_support.h"

using gametest::FoldModes;
using Log = std::vector<std::string>;

namespace {

enum Ending { kWin, kWrongClick, kTimeOut };

class GameMusic : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    form->musicOn = 1;
    os->midiLog.clear();
    os->onPresent = [this](const platform::TBitmap&) {
      callsAtLastFrame = os->midiLog.size();
      frameTicks.push_back(os->now);
    };
  }

  // A whole game of difficulty d, from the doors to the ranking.
  void Play(int d, Ending ending) {
    StartGame(d);
    if (ending == kWin) {
      while (form->play.stage <= 25 && form->scene == Scene::Play) Answer();
      ASSERT_EQ(form->play.stage, 26);
    } else if (ending == kWrongClick) {
      Answer();
      AnswerWrong();
    } else {
      std::size_t hazure = SoundCount("HAZURE");
      os->CursorAway();
      for (int i = 0; i < 5000 && SoundCount("HAZURE") == hazure; ++i) Frame();
      ASSERT_EQ(form->play.timeLeft, 0);
    }
  }

  // From the click on the odd cell of stage 25 to the first frame of the all-clear picture.
  std::uint32_t AllClearWait(std::size_t firstClearFrame) {
    const fake::SoundCall& seikai = os->sounds.back();
    EXPECT_EQ(seikai.name, "SEIKAI");
    return frameTicks[firstClearFrame] - (seikai.tick + 1149);
  }

  void ReachLastStage() {
    form->play.stage = 25;
    form->StartStage();
  }

  std::string Tune(int n) { return "open " + data + "mus0" + std::to_string(n) + ".ppr"; }

  std::size_t callsAtLastFrame = 0;
};

TEST_F(GameMusic, EachKindOfGameMakesTheCallsOfItsSites) {
  const struct {
    const char* name;
    int musicOn, d;
    Ending ending;
    Log calls;  // runs of mode queries folded into one
  } cases[] = {
      {"won",
       1,
       1,
       kWin,
       {Tune(1), "play", "notify off", "stop", "close", Tune(4), "notify off", "play", "mode"}},
      {"lost by a wrong click", 1, 2, kWrongClick, {Tune(2), "play", "notify off", "stop"}},
      {"lost on time", 1, 3, kTimeOut, {Tune(3), "play", "notify off", "stop"}},
      {"won, music off", 0, 3, kWin, {}},
      {"lost by a wrong click, music off", 0, 1, kWrongClick, {}},
      {"lost on time, music off", 0, 2, kTimeOut, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app->DestroyMainForm();
    CreateForm();
    form->musicOn = c.musicOn;
    os->midiLog.clear();
    Play(c.d, c.ending);
    EXPECT_EQ(FoldModes(os->midiLog), c.calls);
    std::size_t callsAfterLastFrame = os->midiLog.size() - callsAtLastFrame;
    if (c.ending == kWrongClick) {
      // The tune plays on through the game-over picture and stops after its last frame.
      EXPECT_EQ(callsAfterLastFrame, c.musicOn ? 2u : 0u);
    } else if (c.ending == kWin) {
      // The all-clear tune has ended before the all-clear picture begins.
      EXPECT_EQ(callsAfterLastFrame, 0u);
    }
  }
}

TEST_F(GameMusic, EveryGameOpensItsTuneAfresh) {
  const struct {
    int musicOn, d;
    Ending ending;
    Log calls;
  } games[] = {
      {1, 1, kWrongClick, {Tune(1), "play", "notify off", "stop"}},
      {1, 1, kTimeOut, {"close", Tune(1), "play", "notify off", "stop"}},
      {1,
       3,
       kWin,
       {"close", Tune(3), "play", "notify off", "stop", "close", Tune(4), "notify off", "play",
        "mode"}},
      {1, 2, kWrongClick, {"close", Tune(2), "play", "notify off", "stop"}},
      // Music turned off between games: the open device is left alone.
      {0, 2, kWrongClick, {}},
      {1,
       2,
       kWin,
       {"close", Tune(2), "play", "notify off", "stop", "close", Tune(4), "notify off", "play",
        "mode"}},
  };
  int n = 0;
  for (const auto& g : games) {
    SCOPED_TRACE("game " + std::to_string(++n));
    form->musicOn = g.musicOn;
    os->midiLog.clear();
    Play(g.d, g.ending);
    EXPECT_EQ(FoldModes(os->midiLog), g.calls);
  }
}

TEST_F(GameMusic, ATuneThatCannotBeOpenedIsShownAndTheGamePlaysOnInSilence) {
  Play(1, kWrongClick);  // leaves a device open
  os->failingTunes.insert(data + "mus02.ppr");
  os->midiLog.clear();
  StartGame(2);
  ASSERT_EQ(os->errors.size(), 1u);
  EXPECT_EQ(os->errors[0].find("見極王|"), 0u) << os->errors[0];
  EXPECT_NE(os->errors[0].find(data + "mus02.ppr"), std::string::npos) << os->errors[0];
  // The player reads Japanese; the technical detail is for standard error.
  EXPECT_NE(os->errors[0].find("曲のファイルを開けません"), std::string::npos) << os->errors[0];
  EXPECT_EQ(os->errors[0].find("Cannot"), std::string::npos) << os->errors[0];
  // Armed in full, doors held.
  EXPECT_EQ(form->play.difficulty, 2);
  EXPECT_EQ(form->play.stage, 1);
  EXPECT_EQ(form->play.score, 0);
  EXPECT_EQ(form->play.timeLeft, 10);
  EXPECT_EQ(form->play.commonGlyph[0], platform::Sjis("牟"));
  EXPECT_EQ(form->play.commonGlyph[24], platform::Sjis("薔"));
  const fake::SoundCall& dock = os->sounds.back();
  ASSERT_EQ(dock.name, "DOCK");
  EXPECT_EQ(os->now - dock.tick, 2000u);
  EXPECT_EQ(form->MediaPlayer1.DeviceID(), 0);

  // Playable, and the all clear still gets its own tune; no call on the unopened player.
  Answer();
  Answer();
  EXPECT_EQ(form->play.stage, 3);
  ReachLastStage();
  Answer();
  EXPECT_EQ(form->play.stage, 26);
  EXPECT_EQ(FoldModes(os->midiLog), (Log{"close", Tune(2), Tune(4), "notify off", "play", "mode"}));

  // And a lost game on a tune that failed: no stop.
  os->midiLog.clear();
  Play(2, kTimeOut);
  EXPECT_EQ(os->errors.size(), 2u);
  EXPECT_EQ(os->midiLog, (Log{"close", Tune(2)}));
}

TEST_F(GameMusic, TheAllClearWaitsForTheTuneButNotForever) {
  const struct {
    const char* name;
    bool neverEnds;
    bool unknownLength;
  } cases[] = {
      {"a tune that ends", false, false},
      {"a player that never reports the end", true, false},
      {"never the end, and a file of unknown length", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    os->tuneMs = 3000;
    os->tuneNeverEnds = c.neverEnds;
    StartGame(1);
    ReachLastStage();
    if (c.unknownLength) {
      std::ofstream(workDir + "/mus04.ppr", std::ios::binary) << "not a MIDI file";
      form->baseDir = workDir + "/";
    }
    os->midiLog.clear();
    frameTicks.clear();
    Answer();
    ASSERT_EQ(form->play.stage, 26);
    ASSERT_EQ(frameTicks.size(), 2u + 11u);  // two frames to click, then the all-clear slide
    std::uint32_t wait = AllClearWait(2);
    std::uint32_t length = form->MediaPlayer1.LengthMs();
    if (!c.neverEnds) {
      EXPECT_GE(wait, 3000u);
      EXPECT_LE(wait, 3010u);
    } else if (!c.unknownLength) {
      ASSERT_GT(length, 0u);
      EXPECT_GE(wait, length + 2000);
      EXPECT_LE(wait, length + 2010);
    } else {
      EXPECT_EQ(length, 0u);
      EXPECT_GE(wait, 3000u);
      EXPECT_LE(wait, 5u * 60u * 1000u);
    }
    // It sleeps between the queries instead of spinning.
    std::size_t queries = std::count(os->midiLog.begin(), os->midiLog.end(), "mode");
    EXPECT_GE(queries, 1u);
    EXPECT_LE(queries, wait / 10 + 2);
    form->baseDir = data;
  }
}

TEST_F(GameMusic, AnAllClearTuneThatCannotBeOpenedIsShownAndTheAllClearFollows) {
  os->failingTunes.insert(data + "mus04.ppr");
  StartGame(3);
  ReachLastStage();
  frameTicks.clear();
  Answer();
  EXPECT_EQ(form->play.stage, 26);
  ASSERT_EQ(os->errors.size(), 1u);
  EXPECT_NE(os->errors[0].find(data + "mus04.ppr"), std::string::npos) << os->errors[0];
  EXPECT_EQ(os->midiLog, (Log{Tune(3), "play", "notify off", "stop", "close", Tune(4)}));
  ASSERT_EQ(frameTicks.size(), 2u + 11u);
  EXPECT_EQ(AllClearWait(2), 0u);
  EXPECT_NE(form->scene, Scene::Play);
}

}  // namespace

namespace {

// A tune's length from its bytes: one track of one long step; a crafted tune may claim more
// than 32 bits of milliseconds, which reads as the most they hold.
TEST(TuneLength, ClaimsBeyondThirtyTwoBitsReadAsTheMost) {
  auto smf = [](std::string division, std::string tempo, std::string step) {
    std::string track = (tempo.empty() ? "" : std::string("\0\xFF\x51\x03", 4) + tempo) + step +
                        std::string("\xFF\x2F\x00", 3);
    std::string len = {0, 0, 0, static_cast<char>(track.size())};
    return std::string("MThd\0\0\0\x06\0\0\0\x01", 12) + division + "MTrk" + len + track;
  };
  struct Case {
    const char* what;
    std::string bytes;
    std::uint32_t ms;
  } cases[] = {
      {"one quarter at 120 per minute", smf("\x01\xE0", "", "\x83\x60"), 500},
      {"longest step, slowest tempo",
       smf(std::string("\0\x01", 2), "\xFF\xFF\xFF", "\xFF\xFF\xFF\x7F"), 0xFFFFFFFFu},
      {"longest step at 25 frames of one tick", smf("\xE7\x01", "", "\xFF\xFF\xFF\x7F"),
       0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::MidiFileLengthMs(c.bytes), c.ms) << c.what;
  }
}

}  // namespace

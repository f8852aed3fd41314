// Replays: a recorded game plays back exactly, the verifier accepts it and gives its outcome,
// and damaged replays are refused with their reason.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/files.h"
#include "platform/text.h"
#include "replay/bytes.h"
#include "replay/format.h"
#include "replay/game.h"
#include "replay/stream.h"
#include "replay/testing/headless_player.h"

namespace {

using replay::Call;
using replay::Replay;
using replay::testing::Answer;
using replay::testing::Answers;
using replay::testing::Device;
using replay::testing::Plan;

// The folder and the name are joined without a separator, so MIKIWAME_DATA_DIR must end in one.
std::string ProgramPath() {
  return std::string(MIKIWAME_DATA_DIR) + "mikiwame";
}

replay::VerifyResult VerifyBytes(const std::string& bytes) {
  return replay::Verify(bytes, {ProgramPath()});
}

// A plan with the ending and rank its game must reach. Rank 0 stands for no place in the ranking.
struct Case {
  const char* what;
  Plan plan;
  replay::Ending ending;
  std::uint8_t rank;
};

std::vector<Case> Games() {
  std::vector<Case> cases;
  Plan clear;  // all 25 stages by mouse, music on, a name in kanji
  clear.difficulty = 1;
  clear.answers = {Answer{Answer::Right, 700, Device::Mouse}};
  clear.name = "見極太郎";
  clear.musicOn = true;
  cases.push_back({"clear by mouse", clear, replay::Ending::Clear, 1});

  Plan miss;  // chosen by keys, three stages by keys, then a wrong cell
  miss.difficulty = 2;
  miss.press = Device::Keys;
  miss.answers = Answers(3, Device::Keys, 900, Answer{Answer::Wrong, 500, Device::Mouse});
  miss.name = "Kb";
  cases.push_back({"miss after key answers", miss, replay::Ending::Miss, 0});

  Plan timeOut;  // chosen by pad, two stages by pad, then the clock runs out
  timeOut.difficulty = 3;
  timeOut.press = Device::Pad;
  timeOut.answers = Answers(2, Device::Pad, 1500, Answer{Answer::Wait, 0, Device::Mouse});
  timeOut.calendar = 1700001234;
  cases.push_back({"time-out after pad answers", timeOut, replay::Ending::TimeOut, 0});

  Plan ranked;  // seven quick stages rank second on 鬼畜's default table
  ranked.difficulty = 3;
  ranked.pressOnFrameEdge = true;
  ranked.answers = Answers(7, Device::Mouse, 300, Answer{Answer::Wrong, 300, Device::Mouse});
  ranked.name = "砂の男";
  cases.push_back({"miss that ranks", ranked, replay::Ending::Miss, 2});

  Plan paused = miss;  // the same game with its first stage paused for 3 s, music on
  paused.pauseMs = 3000;
  paused.musicOn = true;
  cases.push_back({"paused by keys", paused, replay::Ending::Miss, 0});
  Plan padPaused = timeOut;
  padPaused.pauseMs = 2000;
  cases.push_back({"paused by pad", padPaused, replay::Ending::TimeOut, 0});
  return cases;
}

TEST(Replay, RecordedGamesPlayBackExactlyAndVerify) {
  for (const Case& c : Games()) {
    SCOPED_TRACE(c.what);
    // The same plan is played without and with the recorder, so any difference in score, stage or
    // data file comes from recording.
    const auto plain = replay::testing::PlayPlan(c.plan, false);
    const auto rec = replay::testing::PlayPlan(c.plan, true);
    ASSERT_TRUE(rec.replay.has_value());
    // The recorder changes nothing the game does.
    EXPECT_EQ(rec.score, plain.score);
    EXPECT_EQ(rec.stage, plain.stage);
    EXPECT_EQ(rec.dataFile, plain.dataFile);
    EXPECT_FALSE(rec.frames.empty());

    const std::string bytes = replay::Encode(*rec.replay);
    Replay decoded;
    std::string reason;
    ASSERT_TRUE(replay::Decode(bytes, decoded, reason)) << reason;
    // Encoding the decoded replay again must give the same bytes, which shows that the reader
    // drops nothing the writer stored.
    EXPECT_EQ(replay::Encode(decoded), bytes);
    const replay::Outcome& o = decoded.outcome;
    EXPECT_EQ(o.ending, c.ending);
    EXPECT_EQ(o.rank, c.rank);
    EXPECT_EQ(o.score, rec.score);
    EXPECT_EQ(o.stage, rec.stage);
    // The name is compared only for a game that took a place. The miss by keys plans "Kb" but has
    // rank 0, so nothing is expected of its name.
    if (c.rank) {
      EXPECT_EQ(platform::ToUtf8(o.name), c.plan.name);
    }

    // Played back on the same fake: every picture, every tick reading, the file written.
    const auto back = replay::testing::PlayBack(c.plan, decoded);
    EXPECT_TRUE(back.played) << back.reason;
    // Equal final scores could hide a drift along the way, so the whole sequences of pictures and
    // tick readings are compared as well.
    EXPECT_EQ(back.frames, rec.frames);
    EXPECT_EQ(back.ticks, rec.ticks);
    EXPECT_EQ(back.score, rec.score);
    EXPECT_EQ(back.timeLeft, rec.timeLeft);
    EXPECT_EQ(back.dataFile, rec.dataFile);

    // And headless, without drawing or faces.
    const replay::VerifyResult v = VerifyBytes(bytes);
    EXPECT_TRUE(v.ok) << v.reason;
    EXPECT_EQ(v.outcome, o);
    EXPECT_EQ(v.seed, decoded.start.seed);
    // Each stage answered right, timed from its grid to the answering click: a click comes
    // within a frame or two of when the player made it, a key answer after its steps.
    const int right = o.ending == replay::Ending::Clear ? 25 : o.stage - 1;
    // A clear answers all 25 stages, while any other ending leaves the current stage unanswered.
    // The ranked miss gives 7 right answers and stops at stage 8, so 8 - 1 = 7 timings are due.
    // The assertion also guards the indexing below.
    ASSERT_EQ(v.answerMs.size(), static_cast<std::size_t>(right));
    for (std::size_t i = 0; i < v.answerMs.size(); ++i) {
      const auto& list = c.plan.answers;
      // The index is held at the last entry, so a list of one answer gives the expected time for
      // every stage.
      const Answer& a = list[std::min(i, list.size() - 1)];
      EXPECT_GE(v.answerMs[i], a.afterMs) << "stage " << i + 1;
      // The lower bound holds for every device, the upper one only for the mouse. With a 700 ms
      // plan each timing must lie between 700 and 800.
      if (a.by == Device::Mouse) {
        EXPECT_LE(v.answerMs[i], a.afterMs + 100) << "stage " << i + 1;
      }
    }
    std::printf("%s: %zu bytes, %zu frames, %llu ms\n", c.what, bytes.size(), rec.frames.size(),
                static_cast<unsigned long long>(v.playedMs));
  }
}

// Paused for seconds, a game scores as it would have without the pause: the clock stood still.
TEST(Replay, APauseStandsTheClockStill) {
  for (const Case& c : Games()) {
    if (c.plan.pauseMs == 0) continue;
    SCOPED_TRACE(c.what);
    Plan unpaused = c.plan;
    unpaused.pauseMs = 0;
    const auto with = replay::testing::PlayPlan(c.plan, true);
    const auto without = replay::testing::PlayPlan(unpaused, true);
    ASSERT_FALSE(with.ticks.empty() || without.ticks.empty());
    EXPECT_EQ(with.score, without.score);
    EXPECT_EQ(with.stage, without.stage);
    EXPECT_GT(with.ticks.back() - with.ticks.front(),
              without.ticks.back() - without.ticks.front() + c.plan.pauseMs / 2)
        << "the pause did not last";
  }
}

// The pad's Start paused nothing before version 3: in an older replay it stays a press of no
// meaning, so the same presses marked as version 2 play the game without its pause.
TEST(Replay, AnOlderReplaysPadStartInPlayDoesNotPause) {
  for (const Case& c : Games()) {
    if (c.plan.pauseMs == 0 || c.plan.answers.front().by != Device::Pad) continue;
    const auto rec = replay::testing::PlayPlan(c.plan, true);
    ASSERT_TRUE(rec.replay.has_value());
    EXPECT_EQ(rec.replay->version, replay::kVersion);
    EXPECT_TRUE(VerifyBytes(replay::Encode(*rec.replay)).ok);
    replay::Replay older = *rec.replay;
    older.version = 2;
    const replay::VerifyResult v = VerifyBytes(replay::Encode(older));
    EXPECT_FALSE(v.ok && v.outcome == rec.replay->outcome) << "the older replay paused";
  }
}

// A paste into the name field is recorded as what the field could act on, not the clipboard:
// the rest of it never leaves the player's machine, and the game still verifies.
TEST(Replay, APasteIsRecordedAsTheFieldTookIt) {
  Plan p;
  p.difficulty = 3;
  p.answers = Answers(7, Device::Mouse, 300, Answer{Answer::Wrong, 300, Device::Mouse});
  p.name = "";
  for (int i = 0; i < 300; ++i) p.pasted += "private " + std::to_string(i) + "\n";
  const auto rec = replay::testing::PlayPlan(p, true);
  ASSERT_TRUE(rec.replay.has_value());
  const std::string bytes = replay::Encode(*rec.replay);
  EXPECT_EQ(rec.replay->stream.find("private 2"), std::string::npos);
  EXPECT_EQ(platform::ToUtf8(rec.replay->outcome.name), "private 0private");
  const replay::VerifyResult v = VerifyBytes(bytes);
  EXPECT_TRUE(v.ok) << v.reason;
  EXPECT_EQ(v.outcome, rec.replay->outcome);
}

// The packed calls of version 2 on: whatever is packed unpacks to itself, and tokens that do
// not make exactly the calls' length are refused, never read past.
TEST(Replay, PackedCallsUnpackToThemselvesAndDamagedOnesAreRefused) {
  std::string frames;
  for (int i = 0; i < 5000; ++i) frames += std::string("\x10\x00\x0f\x12\x10", 5) + char(i % 3);
  for (const std::string& calls : {std::string(), std::string("abc"), std::string(9, 'x'), frames,
                                   std::string(70000, '\0') + "end"}) {
    const std::string packed = replay::PackCalls(calls);
    std::string out;
    EXPECT_TRUE(replay::UnpackCalls(packed, calls.size(), out)) << calls.size();
    EXPECT_TRUE(out == calls) << calls.size();
  }
  EXPECT_LT(replay::PackCalls(frames).size(), frames.size() / 20);
  auto var = [](std::uint64_t v) {
    replay::ByteWriter w;
    w.Var(v);
    return w.out;
  };
  const struct {
    const char* what;
    std::string packed;
    std::size_t size;
  } damaged[] = {
      {"literals past the end", var(5) + "abc", 5},
      {"literals past the size", var(4) + "abcd", 3},
      {"a copy from before the start", var(2) + "ab" + var(4) + var(3), 6},
      {"a copy from no distance", var(2) + "ab" + var(4) + var(0), 6},
      {"a copy past the size", var(2) + "ab" + var(5) + var(2), 6},
      {"a copy too short to be one", var(2) + "ab" + var(3) + var(2) + var(0), 5},
      {"bytes after the calls", var(2) + "ab" + "x", 2},
      {"short of the size", var(2) + "ab", 3},
  };
  for (const auto& d : damaged) {
    std::string out;
    EXPECT_FALSE(replay::UnpackCalls(d.packed, d.size, out)) << d.what;
  }
}

TEST(Replay, AWhole25StageGameOfTheHardestFitsIn64KB) {
  Plan p;
  p.difficulty = 3;
  // Slow answers make long replays: each stage nearly as long as 鬼畜's clock lets it be.
  std::vector<Answer> answers;
  // The fixed seed gives the same waits on each run, so the measured size is repeatable.
  std::mt19937 random(7);
  for (int s = 1; s <= 25; ++s) {
    // The remainder is 0 to 1499, so each wait is 2500 to 3999 ms, and every third stage is
    // answered by keys.
    answers.push_back({Answer::Right, 2500 + static_cast<std::uint32_t>(random() % 1500),
                       s % 3 == 0 ? Device::Keys : Device::Mouse});
  }
  p.answers = answers;
  const auto rec = replay::testing::PlayPlan(p, true);
  ASSERT_TRUE(rec.replay.has_value());
  // A wait that outran the clock would end the game early and the size check would then measure a
  // shorter replay, so a full clear is required first.
  ASSERT_EQ(rec.replay->outcome.ending, replay::Ending::Clear);
  const std::string bytes = replay::Encode(*rec.replay);
  EXPECT_LE(bytes.size(), 64u * 1024);
  EXPECT_TRUE(VerifyBytes(bytes).ok);
  std::printf("a slow whole game of the hardest: %zu bytes\n", bytes.size());
}

// A short game to damage.
const Replay& Sample() {
  // The game is played once, on the first call, and then shared by the tests. They take a copy
  // before damaging anything.
  static const Replay r = [] {
    Plan p;
    p.difficulty = 2;
    p.answers = Answers(2, Device::Mouse, 600, Answer{Answer::Wrong, 600, Device::Mouse});
    return *replay::testing::PlayPlan(p, true).replay;
  }();
  return r;
}

// Only the input is exchanged; start, identity and outcome stay. Encoding afresh keeps the file
// itself well formed, so the refusal comes from playing the input and not from the checksum.
std::string WithStream(const std::string& stream) {
  Replay r = Sample();
  r.stream = stream;
  return replay::Encode(r);
}

// The stream with record i replaced by bytes.
std::string ReplaceRecord(const std::string& stream, Call call, int nth, const std::string& bytes) {
  int seen = 0;
  for (const replay::RecordSpan& s : replay::SplitRecords(stream)) {
    // The count goes up only for records of the wanted call, because && stops at the first
    // mismatch. It starts at zero, so nth 40 is the 41st such record.
    if (s.call == call && seen++ == nth) {
      // A span runs from begin up to but not including end, and the replacement may differ from it
      // in length.
      return stream.substr(0, s.begin) + bytes + stream.substr(s.end);
    }
  }
  // This marks the test as failed but lets it go on, so the stream is returned unchanged.
  ADD_FAILURE() << "no such record";
  return stream;
}

// The step is stored less 15, so delta must be at least 15 or the unsigned subtraction wraps. A
// step of 0xFFFFFF00 equals going back 256 ms in 32-bit arithmetic, which is how the table makes
// ticks run backwards.
std::string LongTick(std::uint64_t delta) {
  replay::ByteWriter w;
  w.U8(0x0F);  // a tick record with its step in a varint
  w.Var(delta - 15);
  return w.out;
}

TEST(Replay, DamagedReplaysAreRefusedWithTheirReason) {
  const std::string good = replay::Encode(Sample());
  // The undamaged replay has to pass first, so that each refusal below can be put down to its
  // damage.
  ASSERT_TRUE(VerifyBytes(good).ok);
  const std::string& stream = Sample().stream;
  const auto spans = replay::SplitRecords(stream);
  // Enough records are needed for the cut at the middle one to fall well inside the game.
  ASSERT_GT(spans.size(), 100u);

  // One byte of a copy is changed and the checksum is left as it was. The magic and version cases
  // still expect their own reasons, so those must be reported ahead of a bad checksum.
  auto patched = [&](std::size_t at, char c) {
    std::string b = good;
    b[at] = c;
    return b;
  };
  std::string random(3000, '\0');
  std::mt19937 gen(1);
  for (char& c : random) c = static_cast<char>(gen());
  Replay other = Sample();
  // Flipping one bit is sure to give a different identity, and encoding afterwards keeps the rest
  // of the file consistent.
  other.identity ^= 1;
  Replay impossible = Sample();
  impossible.start.form[2] = 1 << 30;  // the background scrolled by more than a tile a frame
  Replay edited = Sample();
  // The input still plays to its end, so only comparing the recorded outcome with the played one
  // can catch this.
  edited.outcome.score += 10;
  // Two neighbouring records of different calls swapped.
  std::string swapped = stream;
  // The first Poll followed by another call is exchanged with its neighbour, whole records at a
  // time, so the length stays the same and only the order is wrong. If no such pair existed, the
  // stream would stay good and the reordered case would fail.
  for (std::size_t i = 0; i + 1 < spans.size(); ++i) {
    if (spans[i].call == Call::Poll && spans[i + 1].call != Call::Poll) {
      const auto& a = spans[i];
      const auto& b = spans[i + 1];
      swapped = stream.substr(0, a.begin) + stream.substr(b.begin, b.end - b.begin) +
                stream.substr(a.begin, a.end - a.begin) + stream.substr(b.end);
      break;
    }
  }

  const struct {
    const char* what;
    std::string bytes;
    const char* reason;  // the start of the reason
  } cases[] = {
      {"empty file", "", "empty file"},
      {"random bytes", random, "not a replay"},
      {"100 MB of zeros", std::string(100u << 20, '\0'), "file too large"},
      {"bad magic", patched(0, 'X'), "not a replay"},
      {"unknown version", patched(4, 9), "unknown version 9"},
      {"bad checksum", patched(good.size() / 2, static_cast<char>(good[good.size() / 2] ^ 1)),
       "bad checksum"},
      {"file cut short", good.substr(0, good.size() - 7), "truncated"},
      {"bytes after the end", good + "x", "bytes after the end"},
      {"other stage sets", replay::Encode(other), "unknown stage sets"},
      {"a start the game cannot be in", replay::Encode(impossible), "malformed start"},
      {"input cut short", WithStream(stream.substr(0, spans[spans.size() / 2].begin)),
       "the input ends before the game does"},
      {"input reordered", WithStream(swapped), "input out of order"},
      {"ticks running backwards",
       WithStream(ReplaceRecord(stream, Call::Ticks, 40, LongTick(0xFFFFFF00u))),
       "ticks run backwards"},
      {"a game longer than the rules allow",
       WithStream(ReplaceRecord(stream, Call::Ticks, 40, LongTick(replay::kMaxGameMs + 1))),
       "a game longer than the rules allow"},
      {"input after the end", WithStream(stream + std::string(1, '\x01')),
       "input goes on after the game's end"},
      {"changed outcome", replay::Encode(edited), "recorded outcome differs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const replay::VerifyResult v = VerifyBytes(c.bytes);
    EXPECT_FALSE(v.ok);
    // rfind with position 0 can match only at the very start, so a reason may carry more detail
    // after the expected words.
    EXPECT_EQ(v.reason.rfind(c.reason, 0), 0u) << v.reason;
  }
}

TEST(Replay, EveryCutOfAFileIsRefusedByTheReader) {
  const std::string good = replay::Encode(Sample());
  Replay r;
  std::string reason;
  // Every length from 0 to one byte short is tried on the reader alone, without playing the game.
  for (std::size_t n = 0; n < good.size(); ++n) {
    ASSERT_FALSE(replay::Decode(good.substr(0, n), r, reason)) << n;
  }
  // The full file still decodes, so the refusals above come from the cuts.
  ASSERT_TRUE(replay::Decode(good, r, reason));
}

TEST(Replay, AFileOverTheLimitIsRefusedUnread) {
  const std::string path = std::filesystem::temp_directory_path() / "mikiwame-big.rpl";
  { std::ofstream(path, std::ios::binary) << "MKRP"; }
  // The file starts with the right magic but is 104,857,600 bytes long, so its size is what must
  // get it refused.
  std::filesystem::resize_file(path, 100u << 20);  // sparse: nothing is written
  std::string bytes, reason;
  EXPECT_FALSE(replay::ReadReplayFile(*platform::CreatePosixFiles(), path, bytes, reason));
  EXPECT_EQ(reason, "file too large");
  // The empty buffer shows that none of the contents were handed over.
  EXPECT_TRUE(bytes.empty());
  std::filesystem::remove(path);
}

TEST(Replay, TheVerifierProgramPrintsTheOutcomeAndExitsByIt) {
  const auto dir = std::filesystem::temp_directory_path() / "mikiwame-verify-test";
  std::filesystem::create_directories(dir);
  const std::string good = (dir / "good.rpl").string(), bad = (dir / "bad.rpl").string();
  const auto files = platform::CreatePosixFiles();
  std::string error;
  ASSERT_TRUE(replay::WriteReplayFile(*files, good, replay::Encode(Sample()), error));
  std::string damaged = replay::Encode(Sample());
  // An XOR with a non-zero mask always changes the byte, whatever it held, and the checksum is not
  // worked out again.
  damaged[damaged.size() - 3] ^= 0x40;
  ASSERT_TRUE(replay::WriteReplayFile(*files, bad, damaged, error));
  // The json field holds only the start of the expected line, so what follows the score or "cannot
  // read " is left open.
  const struct {
    std::string file;
    int exit;
    std::string json;
  } cases[] = {
      {good, 0,
       "{\"valid\":true,\"difficulty\":2,\"score\":" + std::to_string(Sample().outcome.score)},
      {bad, 1, "{\"valid\":false,\"reason\":\"bad checksum\"}"},
      {(dir / "missing.rpl").string(), 1, "{\"valid\":false,\"reason\":\"cannot read "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string out = (dir / "out.json").string();
    // Each run goes through the shell, which sends the program's output to out.json and overwrites
    // the previous case's.
    const int status =
        std::system((std::string(MIKIWAME_VERIFY_EXE) + " " + c.file + " > " + out).c_str());
    // WEXITSTATUS has a meaning only after a normal exit, so this is asserted before the code is
    // compared.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exit);
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line.rfind(c.json, 0), 0u) << line;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace

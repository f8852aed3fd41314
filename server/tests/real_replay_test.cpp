// The installed checker on games the game itself recorded: issued by the service, played by the
// headless player with the issued seed, sent, and ranked with what the replay computes. The
// checker runs as the installed program does it, in a sandboxed worker process.
#include <gtest/gtest.h>

#include <functional>

#include "harness.h"
#include "replay/backends.h"
#include "replay/format.h"
#include "replay/stream.h"
#include "replay/testing/headless_player.h"
#include "server/verifier.h"
#include "server/verify_pool.h"

namespace mikiwame::server::testing {
namespace {

using replay::testing::Answer;
using replay::testing::Device;

class RealReplay : public ::testing::Test {
 protected:
  VerifyPool workers{PoolOptions{1, 30, 512, MIKIWAME_SERVER_EXE, 30}};
  LocalServer s{Backend::kSqlite, LocalServer::Quiet(),
                Checker([this](std::string_view r) { return workers.Verify(r); }, PeekReplay),
                Unreviewed()};

  // The headless player's games are scripted and would wait for review, unserved.
  static Rules Unreviewed() {
    Rules rules = LocalServer::Uncapped();
    rules.review_threshold = 1000;
    return rules;
  }

  // A game of difficulty 2 played with the seed just issued: right answers after afterMs,
  // then a wrong cell.
  struct Played {
    std::string id;
    std::uint32_t seed = 0;
    replay::Replay replay;
    std::int32_t score = 0, stage = 0;
  };
  Played PlayIssued(int rightAnswers, std::uint32_t afterMs,
                    const std::function<void(replay::testing::Plan&)>& more = {}) {
    Played p;
    std::tie(p.id, p.seed) = s.Issue(2);
    replay::testing::Plan plan;
    plan.difficulty = 2;
    plan.seed = p.seed;
    plan.drawing = false;
    plan.answers.assign(static_cast<std::size_t>(rightAnswers),
                        Answer{Answer::Right, afterMs, Device::Mouse});
    plan.answers.push_back(Answer{Answer::Wrong, 500, Device::Mouse});
    if (more) more(plan);
    const auto run = replay::testing::PlayPlan(plan, true);
    EXPECT_TRUE(run.replay.has_value());
    if (run.replay) p.replay = *run.replay;
    p.score = run.score, p.stage = run.stage;
    // The game took its time on the service's clock too, up to the longest the rules allow.
    s.Advance(15 * 60 * 1000);
    return p;
  }
  Reply Submit(const std::string& id, const std::string& bytes) {
    return Call(s.Client(), "POST", "/v1/games/" + id + "/result", ResultBody("Kb", bytes));
  }
};

TEST_F(RealReplay, APlayedGameIsRankedWithTheScoreItsReplayComputes) {
  const Played p = PlayIssued(3, 400);
  ASSERT_EQ(p.replay.start.seed, p.seed);
  ASSERT_GT(p.score, 0);
  const Reply r = Submit(p.id, replay::Encode(p.replay));
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json["score"], p.score);
  EXPECT_EQ(r.json["stage"], std::to_string(p.stage));

  const Reply ranking = Call(s.Client(), "GET", "/v1/ranking/2");
  ASSERT_EQ(ranking.status, 200);
  ASSERT_EQ(ranking.json["entries"].size(), 1u);
  EXPECT_EQ(ranking.json["entries"][0]["score"], p.score);
  EXPECT_EQ(ranking.json["entries"][0]["game"], p.id);
}

// A replay recorded before pastes were cut holds the whole clipboard: the service keeps, and
// serves to anyone, only what the game took of it, the calls today's recorder writes.
TEST_F(RealReplay, TheServedReplayHoldsNoMoreOfAPasteThanTheGameTook) {
  std::string secret;
  for (int i = 0; i < 300; ++i) secret += "private " + std::to_string(i) + "\n";
  const Played p = PlayIssued(6, 400, [&secret](replay::testing::Plan& plan) {
    plan.pasted = secret;
    plan.name.clear();
  });
  ASSERT_GT(p.replay.outcome.rank, 0) << "no name entry to paste into";
  replay::Replay older = p.replay;
  older.version = 1;
  for (const replay::RecordSpan& span : replay::SplitRecords(p.replay.stream)) {
    if (span.call != replay::Call::Clipboard) continue;
    replay::StreamWriter whole(0);
    whole.Clipboard(secret);
    older.stream =
        p.replay.stream.substr(0, span.begin) + whole.bytes() + p.replay.stream.substr(span.end);
  }
  const std::string sent = replay::Encode(older);
  ASSERT_NE(sent.find("private 2"), std::string::npos);
  const Reply r = Submit(p.id, sent);
  ASSERT_EQ(r.status, 200) << r.body;
  const Reply served = Call(s.Client(), "GET", "/v1/games/" + p.id + "/replay");
  ASSERT_EQ(served.status, 200);
  EXPECT_EQ(served.body.find("private 2"), std::string::npos);
  replay::Replay shown;
  std::string reason;
  ASSERT_TRUE(replay::Decode(served.body, shown, reason)) << reason;
  EXPECT_TRUE(shown.stream == p.replay.stream);
}

// A name typed as late as the verifier lets a game last: recorded, under the service's size
// limit, verified and ranked.
TEST_F(RealReplay, TheLongestNameEntryTheRulesAllowIsAccepted) {
  const Played quick = PlayIssued(6, 400);
  const std::uint64_t beforeName = VerifyReplay(replay::Encode(quick.replay)).game.play_ms;
  const Played p = PlayIssued(6, 400, [beforeName](replay::testing::Plan& plan) {
    plan.nameAfterMs = static_cast<std::uint32_t>(replay::kMaxGameMs - beforeName - 2000);
  });
  ASSERT_GT(p.replay.outcome.rank, 0);
  const std::string bytes = replay::Encode(p.replay);
  const Verification v = VerifyReplay(bytes);
  ASSERT_TRUE(v.ok) << v.reason;
  EXPECT_GT(v.game.play_ms, replay::kMaxGameMs - 5000);
  const Reply r = Submit(p.id, bytes);
  EXPECT_EQ(r.status, 200) << bytes.size() << " bytes: " << r.body;
}

TEST_F(RealReplay, EditedForeignOrTooQuickReplaysAreRefused) {
  const Played first = PlayIssued(2, 400);
  const Played second = PlayIssued(2, 400);

  replay::Replay higher = second.replay;  // a better score written over the played one
  higher.outcome.score += 1000;
  std::string flipped = replay::Encode(second.replay);  // one input byte changed
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x5a);
  const struct {
    const char* what;
    std::string bytes;
  } refused[] = {
      {"score edited", replay::Encode(higher)},
      {"bytes changed", flipped},
      {"another game's replay", replay::Encode(first.replay)},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    const Reply r = Submit(second.id, c.bytes);
    EXPECT_EQ(r.status, 422) << r.body;
  }

  // Grids answered faster than anyone sees them.
  const Played quick = PlayIssued(2, 150);
  const Reply r = Submit(quick.id, replay::Encode(quick.replay));
  EXPECT_EQ(r.status, 422) << r.body;
  EXPECT_NE(r.body.find("faster"), std::string::npos) << r.body;

  // None of them took a place; the untouched replay still does.
  EXPECT_EQ(s.RankedRows(), 0);
  EXPECT_EQ(Submit(second.id, replay::Encode(second.replay)).status, 200);
}

}  // namespace
}  // namespace mikiwame::server::testing

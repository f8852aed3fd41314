// Games verified side by side: many threads verifying at once in one process, beside a game of
// the process's own, each game with its own outcome; and a verification needs no picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Unit1.h"
#include "game/learn_data.h"
#include "platform/application.h"
#include "platform/system.h"
#include "replay/format.h"
#include "replay/game.h"
#include "replay/testing/headless_player.h"

namespace {

using replay::testing::Answer;
using replay::testing::Device;
using replay::testing::Plan;

struct Game {
  std::string name, bytes;
  std::string expected;  // the verifier's line, where the set states it
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The checked-in replays with the line the verifier gives each (tab-separated: file, made by,
// covers, outcome), and games recorded here of the kinds the set may lack.
std::vector<Game> Games() {
  std::vector<Game> games;
  const std::string folder = std::string(MIKIWAME_SOURCE_DIR) + "tests/golden/";
  std::ifstream manifest(folder + "manifest.tsv");
  for (std::string line; std::getline(manifest, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::istringstream columns(line);
    for (std::string f; std::getline(columns, f, '\t');) fields.push_back(f);
    if (fields.size() < 4) continue;
    games.push_back({fields[0], ReadFile(folder + fields[0]), fields.back()});
  }
  Plan clear;
  clear.difficulty = 3;
  clear.answers = {Answer{Answer::Right, 650, Device::Keys}};
  clear.name = "並列";
  Plan miss;
  miss.difficulty = 1;
  miss.press = Device::Pad;
  miss.answers = {Answer{Answer::Right, 900, Device::Pad}, Answer{Answer::Wrong, 400}};
  for (const Plan& p : {clear, miss}) {
    auto run = replay::testing::PlayPlan(p, true);
    if (run.replay) games.push_back({"recorded here", replay::Encode(*run.replay), ""});
  }
  return games;
}

std::string Verified(const std::string& bytes) {
  return replay::ToJson(replay::Verify(bytes, {std::string(MIKIWAME_DATA_DIR) + "mikiwame"}));
}

TEST(VerifyInParallel, EightThreadsAtOnceEachGetTheirGamesOutcome) {
  const std::vector<Game> games = Games();
  ASSERT_GT(
      std::count_if(games.begin(), games.end(), [](const Game& g) { return !g.expected.empty(); }),
      5);
  std::vector<std::string> alone;
  for (const Game& g : games) {
    alone.push_back(Verified(g.bytes));
    EXPECT_NE(alone.back().find("\"valid\":true"), std::string::npos) << g.name << alone.back();
    if (!g.expected.empty()) {
      EXPECT_EQ(alone.back(), g.expected) << g.name;
    }
  }

  // The process's own game state, which no verification may touch.
  platform::RandSeed(4242);
  ASSERT_EQ(Form1, nullptr);
  ASSERT_EQ(static_cast<platform::TApplication*>(platform::Application), nullptr);

  constexpr int kThreads = 8, kRounds = 2;
  std::atomic<int> waiting{kThreads};
  std::vector<std::vector<std::string>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // All start together, each at another game, so different games play side by side.
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      for (std::size_t i = 0; i < kRounds * games.size(); ++i) {
        seen[t].push_back(Verified(games[(i + t) % games.size()].bytes));
      }
    });
  }
  for (std::thread& t : threads) t.join();

  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), kRounds * games.size());
    for (std::size_t i = 0; i < seen[t].size(); ++i) {
      const std::size_t g = (i + t) % games.size();
      EXPECT_EQ(seen[t][i], alone[g]) << "thread " << t << ", " << games[g].name;
    }
  }
  EXPECT_EQ(platform::RandState(), 4242u);
  EXPECT_EQ(Form1, nullptr);
  EXPECT_EQ(static_cast<platform::TApplication*>(platform::Application), nullptr);
}

TEST(VerifyInParallel, AProgramFolderWithoutPicturesStillVerifies) {
  const std::vector<Game> games = Games();
  const std::filesystem::path empty =
      std::filesystem::temp_directory_path() / ("verify-no-pictures-" + std::to_string(getpid()));
  std::filesystem::create_directories(empty);
  // The learners' pairs are no pictures: practice and the day's set are played from them.
  for (const char* name : {learn::kPairsFile, learn::kFactsFile})
    std::filesystem::copy_file(std::string(MIKIWAME_DATA_DIR) + name, empty / name);
  for (const Game& g : games) {
    const replay::VerifyResult r = replay::Verify(g.bytes, {(empty / "mikiwame").string()});
    EXPECT_EQ(replay::ToJson(r), Verified(g.bytes)) << g.name;
    EXPECT_TRUE(r.ok) << g.name << ": " << r.reason;
  }
  std::filesystem::remove_all(empty);
}

}  // namespace

// The look-alike measure and the pairs the build made with it (build folder's pairs.tsv).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "assets/likeness.h"
#include "game/learn_data.h"
#include "platform/fonts.h"

namespace {

// A file that can't be opened gives an empty string, not an error, so a missing build shows up
// only in the checks made on the contents. The directory and name are joined with nothing between
// them, so the macro must end in a slash.
std::string ReadBuilt(const std::string& name) {
  std::ifstream in(std::string(MIKIWAME_DATA_DIR) + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The engine is made at the first call and shared by the tests of this process, so the reference
// stays good between them.
platform::FontEngine& Face() {
  static auto fonts = platform::CreateStbFonts(MIKIWAME_PAIRS_FACE_DIR "/");
  return *fonts;
}

float Like(const std::string& a, const std::string& b) {
  return likeness::Likeness(likeness::Render(Face(), a), likeness::Render(Face(), b));
}

struct Built {
  std::vector<learn::Pair> pairs;
  std::map<std::string, learn::Facts> facts;
};

// Both lists are parsed once, at the first call. The checks inside are EXPECT because gtest's
// ASSERT needs a function returning void. A parse failure is therefore charged to whichever test
// calls first, and later ones go on with what was read.
const Built& Data() {
  static const Built built = [] {
    Built b;
    std::string error;
    EXPECT_TRUE(learn::ParsePairs(ReadBuilt(learn::kPairsFile), b.pairs, error)) << error;
    EXPECT_TRUE(learn::ParseFacts(ReadBuilt(learn::kFactsFile), b.facts, error)) << error;
    return b;
  }();
  return built;
}

TEST(LikenessTest, KnownPairs) {
  const float alike = 0.9f;
  struct Case {
    const char *a, *b;
  } const kAlike[] = {{"未", "末"}, {"土", "士"}, {"人", "入"}, {"問", "間"}, {"遺", "遣"}};
  // Starts at the top of the scale and falls to the lowest of the five pairs. Were that 0.92, 木
  // and 森 would have to score under 0.77.
  float least = 1;
  for (const Case& c : kAlike) {
    const float v = Like(c.a, c.b);
    EXPECT_GE(v, alike) << c.a << c.b;
    least = std::min(least, v);
  }
  // One of a glyph's parts is less like it than any of those.
  EXPECT_LT(Like("木", "森"), least - 0.15f);
  // The same drawing is alike to itself, and marked so.
  const likeness::Glyph g = likeness::Render(Face(), "未");
  EXPECT_NEAR(likeness::Likeness(g, g), 1.0f, 1e-4f);
  // The second glyph is rendered afresh, so the match rests on the drawing and not on being the
  // same object.
  EXPECT_TRUE(likeness::DrawnAlike(g, likeness::Render(Face(), "未")));
  EXPECT_FALSE(likeness::DrawnAlike(g, likeness::Render(Face(), "末")));
  // A character the face lacks, and one it has.
  EXPECT_FALSE(likeness::InFace(Face(), "\xF0\x9F\x82\xA1"));
  EXPECT_TRUE(likeness::InFace(Face(), "未"));
}

TEST(LikenessTest, RandomKanjiAreFar) {
  std::vector<std::string> school;
  for (const auto& [glyph, f] : Data().facts) {
    if (f.grade >= 1 && f.grade <= 6) school.push_back(glyph);
  }
  ASSERT_GT(school.size(), 1000u);
  // The fixed seed, the map's sorted order and the plain remainder below give the same sample on
  // each run with the same facts. A standard distribution could pick differently from one library
  // to another.
  std::mt19937 random(27);
  std::vector<float> values;
  for (int i = 0; i < 300; ++i) {
    const std::string& a = school[random() % school.size()];
    const std::string& b = school[random() % school.size()];
    // A kanji drawn against itself would score about 1 and skew the upper values, so fewer than
    // 300 may be kept.
    if (a != b) values.push_back(Like(a, b));
  }
  std::sort(values.begin(), values.end());
  EXPECT_LT(values[values.size() / 2], 0.6f);
  // With all 300 kept this is index 270, so about nine in ten random pairs must score under 0.75.
  EXPECT_LT(values[values.size() * 9 / 10], 0.75f);
}

TEST(LearnPairsTest, EveryLevelHasAGameOfDifferentLookingPairs) {
  const Built& d = Data();
  std::map<int, int> count;
  std::set<std::pair<std::string, std::string>> seen;
  const learn::Pair* last = nullptr;
  for (const learn::Pair& p : d.pairs) {
    ++count[p.level];
    ASSERT_NE(p.odd, p.common);
    // The smaller string goes first in the key, so 未末 and 末未 count as one pair.
    EXPECT_TRUE(seen.insert({std::min(p.odd, p.common), std::max(p.odd, p.common)}).second)
        << p.odd << p.common << " twice";
    int highest = 0;
    for (const std::string& g : {p.odd, p.common}) {
      auto it = d.facts.find(g);
      // Must stop the test here, as the iterator is dereferenced next.
      ASSERT_NE(it, d.facts.end()) << g << " has no facts";
      const int level = learn::LevelOfGrade(it->second.grade);
      EXPECT_GE(level, 1) << g;
      EXPECT_LE(level, p.level) << g << " above its pair's level";
      highest = std::max(highest, level);
    }
    // A pair takes the level of its harder kanji: levels 2 and 4 make a level 4 pair.
    EXPECT_EQ(highest, p.level) << p.odd << p.common;
    EXPECT_FALSE(
        likeness::DrawnAlike(likeness::Render(Face(), p.odd), likeness::Render(Face(), p.common)))
        << p.odd << p.common;
    // Levels in order, each most alike first.
    if (last) {
      // After level 1 at 950, level 1 at 950 or 940 may follow, or level 2 at 990, but not level 1
      // at 960.
      EXPECT_TRUE(last->level < p.level || (last->level == p.level && last->likeness >= p.likeness))
          << last->odd << last->common << " before " << p.odd << p.common;
    }
    last = &p;
  }
  // Level 7 does not exist, and level 9 is held to no minimum here. A level with no pairs counts
  // as 0 and fails.
  for (int level : {1, 2, 3, 4, 5, 6, 8}) EXPECT_GE(count[level], 25) << "level " << level;
  // The stage sets' kanji have their facts too.
  for (const char* g : {"鸛", "籤", "未", "末"}) EXPECT_TRUE(d.facts.count(g)) << g;
  EXPECT_EQ(d.facts.at("未").meanings[learn::kEnglish].at(1), "not yet");
}

TEST(LearnPairsTest, DamagedListsAreRefusedWithTheLine) {
  std::vector<learn::Pair> pairs;
  std::string error;
  EXPECT_TRUE(learn::ParsePairs("# notes\n1\t末\t未\t0.950\n", pairs, error));
  ASSERT_EQ(pairs.size(), 1u);
  // Likeness is held in whole thousandths, so 0.950 reads as 950.
  EXPECT_EQ(pairs[0].likeness, 950);
  const struct {
    const char* text;
    const char* why;
  } kBad[] = {
      {"7\t末\t未\t0.950\n", "line 1: no such level"},
      {"1\t末\t末\t0.950\n", "line 1: not two different characters"},
      {"1\t末未\t未\t0.950\n", "line 1: not two different characters"},
      {"#\n1\t末\t未\t1.5\n", "line 2: likeness not 0.000 to 1.000"},
      {"1\t末\t未\n", "line 1: not 4 fields"},
      {"1\t\xE6\x9C\t未\t0.950\n", "line 1: not two different characters"},
  };
  for (const auto& c : kBad) {
    EXPECT_FALSE(learn::ParsePairs(c.text, pairs, error)) << c.text;
    EXPECT_EQ(error, c.why) << c.text;
  }
  std::map<std::string, learn::Facts> facts;
  EXPECT_FALSE(learn::ParseFacts("未\t4\t5\tミ\n", facts, error));
  EXPECT_EQ(error, "line 1: not 9 fields");
  // Nine fields with the empty ones counted. The bar splits the readings in two, and an empty
  // field gives an empty list, not one blank reading.
  EXPECT_TRUE(learn::ParseFacts("未\t4\t5\tミ|ビ\t\tnot yet\t\t\t\n", facts, error)) << error;
  EXPECT_EQ(facts.at("未").on.size(), 2u);
  EXPECT_TRUE(facts.at("未").kun.empty());
}

}  // namespace

namespace {

// If the command can't be started, status keeps the caller's value, hence the -1 set before the
// first call.
std::string Output(const std::string& command, int& status) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // This is a wait status, not the exit code, so a nonzero one has to be unpacked with the W
    // macros.
    status = pclose(p);
  }
  return out;
}

TEST(LearnPairsTest, TheProgramListsALevelsPairsAsTheFileHoldsThem) {
  const std::string program = std::string(MIKIWAME_DATA_DIR) + "mikiwame";
  int status = -1;
  const std::string listed = Output(program + " --list-pairs 2 2>/dev/null", status);
  EXPECT_EQ(status, 0);
  std::string expected;
  for (const learn::Pair& p : Data().pairs) {
    if (p.level == 2)
      expected += p.odd + "\t" + p.common + "\t" + learn::LikenessText(p.likeness) + "\n";
  }
  // Without this, an empty list would match a program that printed nothing.
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(listed, expected);
  // The gap between levels, one below the range, one above it and a word that is no number.
  for (const char* bad : {"7", "0", "10", "x"}) {
    const std::string said = Output(program + " --list-pairs " + bad + " 2>&1", status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << bad;
    EXPECT_NE(said.find("the levels are 1 to 6, 8 and 9"), std::string::npos) << said;
  }
}

}  // namespace

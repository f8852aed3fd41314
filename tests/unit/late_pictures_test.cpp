// Pictures that reach the program after it starts, as in the page: each is read where the game
// first draws it, and shows exactly as if it had been read at start-up.
#include <set>
#include <string>
#include <vector>

#include "game_support.h"
#include "platform/files.h"

using gametest::FirstDifference;
using platform::TBitmap;

namespace {

// Holds files back until the game waits for one; notes each wait in order.
class HeldBack : public platform::LateFiles {
 public:
  bool Pending(const std::string& path) override { return held.count(Name(path)) > 0; }
  void Await(const std::string& path) override {
    awaited.push_back(Name(path));
    held.erase(Name(path));
  }
  static std::string Name(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
  }
  std::set<std::string> held;
  std::vector<std::string> awaited;
};

class LatePictures : public GameFixture {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    late.held = {"ld.lc", "nl.lc", "df.lc", "over.lc", "clr.lc"};
    platform::SetLateFiles(&late);
    CreateForm();
    form->musicOn = 0;
    data = form->baseDir;
  }
  void TearDown() override {
    platform::SetLateFiles(nullptr);
    GameFixture::TearDown();
  }
  HeldBack late;
};

TEST_F(LatePictures, EachIsWaitedForWhereFirstDrawnAndShowsAsIfReadAtStart) {
  Frames(3);  // the title draws none of them
  EXPECT_TRUE(late.awaited.empty());
  RecordFrames();
  const struct {
    int d;
    std::vector<std::string> awaited;  // by the end of this game's doors
    const char* label;
  } games[] = {{2, {"ld.lc", "nl.lc"}, "nl.lc"}, {3, {"ld.lc", "nl.lc", "df.lc"}, "df.lc"}};
  for (const auto& g : games) {
    SCOPED_TRACE("difficulty " + std::to_string(g.d));
    frames.clear();
    StartGame(g.d);
    EXPECT_EQ(late.awaited, g.awaited);
    ASSERT_GE(frames.size(), 11u);
    // Read only now, once the game has waited for them.
    TBitmap door, closed, label;
    door.LoadFromFile(data + "ld.lc");
    closed.SetWidth(640);
    closed.SetHeight(480);
    label.LoadFromFile(data + g.label);
    BitBlt(closed.Canvas(), 0, 0, 640, 480, door.Canvas(), 0, 0);
    BitBlt(closed.Canvas(), 159, 285, 311, 173, label.Canvas(), 0, 0);
    EXPECT_EQ(FirstDifference(*frames[10], closed, {0, 0, 640, 480}), "");
  }
  frames.clear();
  form->ShowGameOver();
  EXPECT_EQ(late.awaited.back(), "over.lc");
  TBitmap over;
  over.LoadFromFile(data + "over.lc");
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(FirstDifference(*frames.back(), over, {0, 0, 640, 480}), "");
  EXPECT_EQ(late.held, std::set<std::string>{"clr.lc"});
}

}  // namespace

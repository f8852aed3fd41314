/*
 * Gives the window tests their shared steps: evidence saved at teardown, a check of replay
 * playback, and the reading and building of the ranking file's lines. TearDown calls
 * SaveFailureShots while the games still run, since it needs their windows, then ends them and
 * calls KeepReplays while the working folder still exists. Expected names pass through ToCp932, so
 * they can be compared byte for byte with what CrLfLines cuts from a file.
 */
#include "e2e/e2e_fixture.h"

#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "e2e/screen_player.h"

namespace e2e {

void RealWindowTest::SaveFailureShots() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  std::string dir = kBuildDir + "e2e-failures";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  for (std::size_t i = 0; i < games_.size(); ++i) {
    if (!games_[i]->window()) continue;
    std::string path = dir + "/" + name + "-" + std::to_string(i) + ".ppm";
    if (games_[i]->Shot().SavePpm(path)) std::printf("last screen: %s\n", path.c_str());
  }
}

void RealWindowTest::KeepReplays() {
  const char* out = std::getenv("MIKIWAME_KEEP_REPLAYS");
  const std::filesystem::path kept = work_ / "replays";
  std::error_code ec;
  // The error code keeps a missing replays folder from throwing: is_directory then gives false and
  // nothing is copied.
  if (!out || !*out || HasFailure() || !std::filesystem::is_directory(kept, ec)) return;
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::filesystem::create_directories(out, ec);
  for (const auto& entry : std::filesystem::directory_iterator(kept, ec)) {
    const std::filesystem::path to =
        std::filesystem::path(out) /
        (std::string(info->name()) + "-" + entry.path().filename().string());
    std::filesystem::copy_file(entry.path(), to, std::filesystem::copy_options::overwrite_existing,
                               ec);
    if (ec) std::printf("replay not kept: %s: %s\n", to.c_str(), ec.message().c_str());
  }
}

void RealWindowTest::ExpectReplayEndedByAClick(Game& g, int captionMs) {
  EXPECT_TRUE(WaitUntil(
      [&] { return x_.WindowName(g.window()).find("リプレイ") != std::string::npos; }, captionMs))
      << "the caption does not say it is a replay";
  // Waiting for the grid before clicking proves that the replay got as far as a stage, not just
  // that the caption changed.
  EXPECT_FALSE(g.WaitShot(IsGrid, 8000).Empty()) << "the replay never reached its first stage";
  x_.MovePointer(g.window(), 320, 240);
  x_.Click();
  EXPECT_TRUE(WaitUntil([&] { return x_.WindowName(g.window()) == kTitle; }, 3000))
      << x_.WindowName(g.window());
}

std::string ToCp932(const std::string& utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return utf8;
  std::string in = utf8;
  // A character takes at most two bytes in CP932 and at least one in UTF-8, so this always has
  // room. "ZAK教官" is 9 bytes in, 22 reserved and 7 written; the resize below cuts off the 15 left
  // over.
  std::string out(in.size() * 2 + 4, '\0');
  char* src = in.data();
  char* dst = out.data();
  std::size_t inLeft = in.size(), outLeft = out.size();
  iconv(cd, &src, &inLeft, &dst, &outLeft);
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

// Empty input gives no lines and leaves ok true. "a\r\nb" gives "a" and "b" with ok false, as the
// unended tail is still returned.
std::vector<std::string> CrLfLines(const std::string& bytes, bool& ok) {
  ok = true;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      ok = false;
      lines.push_back(bytes.substr(start));
      break;
    }
    std::string line = bytes.substr(start, end - start);
    // A lone CR or LF does not split a line but clears ok: "a\nb\r\n" stays one line.
    if (line.find_first_of("\r\n") != std::string::npos) ok = false;
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

std::string JoinCrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

std::vector<std::string> DefaultFileLines() {
  // Nine groups of three lines and two closing lines; the first names of each three groups sit at
  // indexes 0, 9 and 18.
  return {"Gorbo",  "1500", "15", "Pekoto",   "1500", "15", ToCp932("ZAK教官"),  "1500", "15",
          "Tenpel", "1000", "10", "Warabeka", "1000", "10", ToCp932("砂男爵"),   "1000", "10",
          "Rik",    "500",  "5",  "Nuppo",    "500",  "5",  ToCp932("Pomu軍曹"), "500",  "5",
          "1",      "0"};
}

}  // namespace e2e

// The installed game: `cmake --install` into a staging folder (DESTDIR), then the installed
// program and its launcher started from unrelated folders under Xvfb.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "asset_files.h"
#include "e2e/e2e_fixture.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// A blank in the prefix on purpose: every script and entry must quote its paths.
const std::string kPrefix = "/opt/mikiwame test";
const int kIconSizes[] = {16, 32, 48, 64, 128, 256};

struct ToolRun {
  std::optional<int> code;
  std::string output;
};

// Runs a program (found on PATH) to its end, its output kept for the failure message.
ToolRun RunTool(const std::vector<std::string>& argv,
                const std::map<std::string, std::string>& env = {}) {
  TempDir logDir;
  std::string log = logDir / "output";
  std::vector<std::string> sh = {"/bin/sh", "-c", "log=$1; shift; exec \"$@\" >\"$log\" 2>&1", "sh",
                                 log};
  sh.insert(sh.end(), argv.begin(), argv.end());
  Child child;
  ToolRun run;
  if (child.Start(sh, env, "")) run.code = child.WaitExit(120000);
  run.output = ReadFile(log);
  return run;
}

// Everything under a folder, each path with its type, size and modification time.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> seen;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat st;
    if (lstat(entry.path().c_str(), &st) != 0) continue;
    seen[entry.path().string()] = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) +
                                  " " + std::to_string(st.st_mtim.tv_sec) + "." +
                                  std::to_string(st.st_mtim.tv_nsec);
  }
  return seen;
}

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// True when a block of the shot, at one of its corners, is the background tile at some offset:
// the scrolling background, drawn from the installed picture.
bool ShowsTile(const Picture& shot, const Picture& tile) {
  const int kBlock = 24;
  if (tile.Empty() || shot.width < kBlock || shot.height < kBlock) return false;
  const int corners[][2] = {{0, 0},
                            {shot.width - kBlock, 0},
                            {0, shot.height - kBlock},
                            {shot.width - kBlock, shot.height - kBlock}};
  for (const auto& corner : corners) {
    for (int oy = 0; oy < tile.height; ++oy) {
      for (int ox = 0; ox < tile.width; ++ox) {
        bool same = true;
        for (int y = 0; y < kBlock && same; ++y)
          for (int x = 0; x < kBlock && same; ++x)
            same = shot.At(corner[0] + x, corner[1] + y) ==
                   tile.At((ox + x) % tile.width, (oy + y) % tile.height);
        if (same) return true;
      }
    }
  }
  return false;
}

// Width and height from a PNG's header; {0, 0} when it is no PNG.
std::pair<int, int> PngSize(const std::string& path) {
  std::string b = ReadFile(path);
  if (b.size() < 24 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
  auto be = [&b](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
    return static_cast<int>(v);
  };
  return {be(16), be(20)};
}

// The Exec value of a desktop entry, its quoting and escapes undone.
std::string ExecOf(const std::string& entry) {
  std::size_t at = entry.find("\nExec=");
  if (at == std::string::npos) return "";
  at += 6;
  std::string value = entry.substr(at, entry.find('\n', at) - at);
  std::string unescaped;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) ++i;
    unescaped += value[i];
  }
  if (unescaped.size() < 2 || unescaped.front() != '"') return unescaped;
  std::string path;
  for (std::size_t i = 1; i + 1 < unescaped.size(); ++i) {
    if (unescaped[i] == '\\') ++i;
    path += unescaped[i];
  }
  return path;
}

std::string UnderPrefix(const std::string& dir) {
  return dir[0] == '/' ? dir : kPrefix + "/" + dir;
}

// Sets an environment variable of the test process (the game inherits it) for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class InstallTest : public RealWindowTest {
 protected:
  void SetUp() override {
    RealWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    root_ = stage_ / "root";
    ToolRun run =
        RunTool({MIKIWAME_CMAKE_COMMAND, "--install", MIKIWAME_BUILD_DIR, "--prefix", kPrefix},
                {{"DESTDIR", root_}});
    ASSERT_EQ(run.code, 0) << run.output;
  }

  // A path inside the staging root, given as installed.
  std::string Staged(const std::string& installed) const { return root_ + installed; }
  std::string Program(const char* name) const {
    return Staged(UnderPrefix(MIKIWAME_INSTALL_BINDIR) + "/" + name);
  }
  std::string DataDir() const {
    return Staged(UnderPrefix(MIKIWAME_INSTALL_DATADIR) + "/mikiwame/");
  }
  std::string DesktopEntry() const {
    return Staged(UnderPrefix(MIKIWAME_INSTALL_DATADIR) + "/applications/" MIKIWAME_APP_ID
                                                          ".desktop");
  }

  // Waits for the game's window with the installed background on it, then closes it as a
  // window manager would; the game must end by itself.
  void SeeWindowAndClose(Game& game) {
    WindowId w = game.WaitWindow();
    ASSERT_NE(w, 0u) << "no window appeared";
    Rect r;
    ASSERT_TRUE(x_.Geometry(w, r));
    EXPECT_EQ(r.w, 640);
    EXPECT_EQ(r.h, 480);
    Picture tile = LoadBmp(DataDir() + "mttlback.lc");
    ASSERT_FALSE(tile.Empty());
    EXPECT_FALSE(game.WaitShot([&](const Picture& p) { return ShowsTile(p, tile); }, 10000).Empty())
        << "the background never showed";
    game.Close();
    EXPECT_EQ(game.process().WaitExit(10000), 0);
  }

  TempDir stage_;
  std::string root_;
};

TEST_F(InstallTest, PutsEveryFileWhereTheDesktopLooks) {
  for (const char* name : {"mikiwame", "mikiwame-launcher"})
    EXPECT_EQ(access(Program(name).c_str(), X_OK), 0) << name;
  for (const char* name : assets::kDataFiles)
    EXPECT_TRUE(fs::is_regular_file(DataDir() + name)) << name;
  std::string share = Staged(UnderPrefix(MIKIWAME_INSTALL_DATADIR));
  for (int size : kIconSizes) {
    std::string icon = share + "/icons/hicolor/" + std::to_string(size) + "x" +
                       std::to_string(size) + "/apps/mikiwame.png";
    EXPECT_EQ(PngSize(icon), std::make_pair(size, size)) << icon;
  }

  // The menu starts the installed launcher by its full path under the final prefix.
  std::string entry = ReadFile(DesktopEntry());
  ASSERT_FALSE(entry.empty());
  EXPECT_EQ(ExecOf(entry), UnderPrefix(MIKIWAME_INSTALL_BINDIR) + "/mikiwame-launcher");

  std::string metainfo = share + "/metainfo/" MIKIWAME_APP_ID ".metainfo.xml";
  ToolRun desktop = RunTool({"desktop-file-validate", DesktopEntry()});
  EXPECT_EQ(desktop.code, 0) << desktop.output;
  EXPECT_EQ(desktop.output, "");
  ToolRun appstream = RunTool({"appstreamcli", "validate", "--no-net", metainfo});
  EXPECT_EQ(appstream.code, 0) << appstream.output;
}

TEST_F(InstallTest, GameStartedAnywhereKeepsItsFileInThatFolder) {
  auto before = Snapshot(root_);
  ASSERT_NO_FATAL_FAILURE(SeeWindowAndClose(Launch(Program("mikiwame"))));

  EXPECT_TRUE(fs::is_regular_file(work_ / "pekoto.dat"));
  EXPECT_EQ(Snapshot(root_), before) << "the game wrote into its installation";
}

// From the menu, through the launcher: the file lands in the player's data folder, whatever
// folder the desktop started it in, also when the launcher is reached through a link.
TEST_F(InstallTest, LauncherKeepsTheFileInTheDataFolder) {
  TempDir links;
  fs::create_symlink(Program("mikiwame-launcher"), links / "mikiwame");
  std::string entry = ReadFile(DesktopEntry());
  std::size_t wm = entry.find("\nStartupWMClass=");
  ASSERT_NE(wm, std::string::npos);
  wm += 16;
  std::string wmClass = entry.substr(wm, entry.find('\n', wm) - wm);

  for (const std::string& launcher : {Program("mikiwame-launcher"), links / "mikiwame"}) {
    SCOPED_TRACE(launcher);
    TempDir dataHome, work;
    auto before = Snapshot(root_);
    std::string data = dataHome / "data home";  // not there yet: the launcher makes it
    ScopedEnv xdg("XDG_DATA_HOME", data);
    Game game(x_, work.path(), runtime_.path(), launcher);
    ASSERT_TRUE(game.Start());

    // The launcher hands its process over to the game: the menu's window is the game's.
    WindowId w = game.WaitWindow();
    ASSERT_NE(w, 0u);
    // The desktop matches the window to its entry by class.
    ToolRun xprop =
        RunTool({"xprop", "-id", std::to_string(w), "WM_CLASS"}, {{"DISPLAY", x_.name()}});
    EXPECT_NE(xprop.output.find(", \"" + wmClass + "\"\n"), std::string::npos) << xprop.output;
    ASSERT_NO_FATAL_FAILURE(SeeWindowAndClose(game));

    EXPECT_TRUE(fs::is_regular_file(data + "/mikiwame/pekoto.dat"));
    EXPECT_TRUE(Names(work.path()).empty());
    EXPECT_EQ(Snapshot(root_), before);
  }
}

// Without its data folder the game names the file and both places it looked in, and ends
// without writing over the file it never read.
TEST_F(InstallTest, MissingDataFolderIsReportedAndNothingIsWritten) {
  fs::remove_all(DataDir());
  const std::string kStored = "stored rankings\r\n";
  WriteFile(work_ / "pekoto.dat", kStored);
  auto before = Snapshot(root_);
  auto workBefore = Snapshot(work_.path());

  TempDir logDir;
  std::string log = logDir / "boxes";
  Game game(x_, work_.path(), runtime_.path(), Program("mikiwame"));
  {
    ScopedEnv logTo("MIKIWAME_TEST_MESSAGE_LOG", log);
    ScopedEnv preload("LD_PRELOAD", MIKIWAME_MESSAGE_BOX_LOG);
    ASSERT_TRUE(game.Start());
  }
  WindowId box = game.WaitOtherWindow(10000);
  ASSERT_NE(box, 0u) << "no error box";
  EXPECT_EQ(x_.WindowName(box), kTitle);
  std::string shown = ReadFile(log);
  EXPECT_NE(shown.find("mttlback.lc"), std::string::npos) << shown;
  EXPECT_NE(shown.find(Staged(UnderPrefix(MIKIWAME_INSTALL_BINDIR)) + "/"), std::string::npos)
      << shown;
  EXPECT_NE(shown.find(DataDir()), std::string::npos) << shown;

  x_.SendDeleteWindow(box);
  std::optional<int> code = game.process().WaitExit(10000);
  ASSERT_TRUE(code.has_value()) << "the game did not end after its error box";
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(ReadFile(work_ / "pekoto.dat"), kStored);
  EXPECT_EQ(Snapshot(work_.path()), workBefore);
  EXPECT_EQ(Snapshot(root_), before);
}

}  // namespace
}  // namespace e2e

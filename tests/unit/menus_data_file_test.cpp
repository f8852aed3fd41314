// The settings-and-ranking file: reading small fixtures, the exact bytes written, and saves
// that fail without harming the stored file.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "menus_support.h"
#include "platform/files.h"

using namespace menus_test;

namespace {

using Lines = std::vector<std::string>;

// The lines with some of them (numbered from 1) replaced.
Lines With(Lines lines, std::initializer_list<std::pair<int, std::string>> changes) {
  // Positions count from 1 like the lines of the file, so {28, "0"} sets lines[27]. Nothing is
  // appended: a position must already exist in the list. The list came in by value, so kDefaults
  // stays as it was.
  for (const auto& c : changes) lines[c.first - 1] = c.second;
  return lines;
}

// n must not exceed the number of lines. With n = 28 the full-screen line, the last, is cut off.
Lines FirstLines(const Lines& lines, std::size_t n) {
  return Lines(lines.begin(), lines.begin() + static_cast<long>(n));
}

// The form's table and settings in the order of the file.
Lines StateLines(const TForm1& f) {
  Lines out;
  for (int r = 0; r < 3; ++r) {
    for (int d = 1; d <= 3; ++d) {
      out.push_back(f.ranking.name[d][r]);
      out.push_back(std::to_string(f.ranking.score[d][r]));
      out.push_back(f.ranking.stage[d][r]);
    }
  }
  out.push_back(std::to_string(f.musicOn));
  out.push_back(std::to_string(f.fullScreen));
  return out;
}

// The iterator promises no order. The callers compare with a list of one name, which needs no
// sorting; a longer expected list would.
std::vector<std::string> FolderEntries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  return names;
}

// kReadCases below is built from this list at start-up, so it has to stay defined above that
// table.
const Lines kDefaults = DefaultFileLines();
// The log of one request for the full-screen mode. A refused request is logged too, so cases with
// refuseSwitch set expect the same entry.
const std::vector<std::string> kSwitch = {"switch 640x480x32"};

struct ReadCase {
  const char* name;
  bool exists;
  std::string bytes;
  // When set, the request to switch is turned down; the window then keeps its border and its
  // windowed size.
  bool refuseSwitch;
  Lines state;  // table and settings after the read
  std::vector<std::string> log;
  bool fullScreenLayout;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReadCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name;
}

// Takes off one byte, which suits text joined with "\n" or "\r"; after "\r\n" a lone CR would be
// left.
std::string Unended(const std::string& text) {
  return text.substr(0, text.size() - 1);
}

std::string MixedEndings(const Lines& lines) {
  const char* ends[] = {"\r\n", "\r", "\n"};
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) out += lines[i] + ends[i % 3];
  return out;
}

const ReadCase kReadCases[] = {
    {"NoFile", false, "", false, kDefaults, {}, false},
    {"EmptyFile", true, "", false, kDefaults, {}, false},
    {"TwentyEightLinesAskForFullScreen", true,
     JoinLines(FirstLines(With(kDefaults, {{2, "1234"}, {28, "0"}}), 28)), false,
     With(kDefaults, {{2, "1234"}, {28, "0"}, {29, "1"}}), kSwitch, true},
    {"TwentyEightLinesSwitchRefused", true, JoinLines(FirstLines(kDefaults, 28)), true, kDefaults,
     kSwitch, false},
    {"Line2NotANumber",
     true,
     JoinLines(With(kDefaults, {{1, "Someone"}, {2, "abc"}, {28, "0"}})),
     false,
     kDefaults,
     {},
     false},
    {"LoneCarriageReturns",
     true,
     JoinLines(With(kDefaults, {{1, "Solo"}, {28, "0"}}), "\r"),
     false,
     With(kDefaults, {{1, "Solo"}, {28, "0"}}),
     {},
     false},
    {"LoneLineFeedsLastLineUnended", true,
     Unended(JoinLines(With(kDefaults, {{4, "Lf"}, {29, "1"}}), "\n")), false,
     With(kDefaults, {{4, "Lf"}, {29, "1"}}), kSwitch, true},
    {"MixedEndings",
     true,
     MixedEndings(With(kDefaults, {{7, "Mix"}, {9, "ALL"}})),
     false,
     With(kDefaults, {{7, "Mix"}, {9, "ALL"}}),
     {},
     false},
    {"NulEndsTheText",
     true,
     JoinLines(FirstLines(kDefaults, 28)) + "0" + std::string(1, '\0') + "1\r\nx\r\n",
     false,
     kDefaults,
     {},
     false},
    {"NulMakesTheFileShort",
     true,
     JoinLines(FirstLines(kDefaults, 4)) + std::string(1, '\0') + JoinLines(kDefaults),
     false,
     kDefaults,
     {},
     false},
    {"HexAndSignedNumbers",
     true,
     JoinLines(With(kDefaults, {{2, "$10"},
                                {5, "0x1F"},
                                {8, "-20"},
                                {11, "+30"},
                                {14, "  40"},
                                {17, "-$10"},
                                {20, "0XfF"},
                                {23, "$FFFFFFFF"},
                                {26, "-2147483648"},
                                {28, " +0"},
                                {29, "0x0"}})),
     false,
     With(kDefaults, {{2, "16"},
                      {5, "31"},
                      {8, "-20"},
                      {11, "30"},
                      {14, "40"},
                      {17, "-16"},
                      {20, "255"},
                      {23, "-1"},
                      {26, "-2147483648"},
                      {28, "0"}}),
     {},
     false},
    {"ScoreOutOfRange",
     true,
     JoinLines(With(kDefaults, {{1, "X"}, {2, "2147483648"}})),
     false,
     kDefaults,
     {},
     false},
    {"HexScoreOutOfRange",
     true,
     JoinLines(With(kDefaults, {{1, "X"}, {5, "$100000000"}})),
     false,
     kDefaults,
     {},
     false},
    {"ScoreWithTrailingBlank",
     true,
     JoinLines(With(kDefaults, {{1, "X"}, {26, "500 "}})),
     false,
     kDefaults,
     {},
     false},
    {"Line28Empty",
     true,
     JoinLines(With(kDefaults, {{1, "X"}, {28, ""}})),
     false,
     kDefaults,
     {},
     false},
    {"Line29OutOfRange", true, JoinLines(With(kDefaults, {{1, "X"}, {29, "4294967296"}})), false,
     With(kDefaults, {{1, "X"}, {29, "1"}}), kSwitch, true},
    {"Line29EmptySwitchRefused", true, JoinLines(With(kDefaults, {{1, "X"}, {29, ""}})), true,
     With(kDefaults, {{1, "X"}}), kSwitch, false},
    {"EmptyNameAndStageLines",
     true,
     JoinLines(With(kDefaults, {{1, ""}, {3, ""}, {27, ""}})),
     false,
     With(kDefaults, {{1, ""}, {3, ""}, {27, ""}}),
     {},
     false},
    {"MusicNonzeroMeansOn",
     true,
     JoinLines(With(kDefaults, {{28, "7"}})),
     false,
     kDefaults,
     {},
     false},
    {"MusicNegativeMeansOn",
     true,
     JoinLines(With(kDefaults, {{28, "-1"}})),
     false,
     kDefaults,
     {},
     false},
    {"ScreenOneSwitches", true, JoinLines(With(kDefaults, {{29, "1"}})), false,
     With(kDefaults, {{29, "1"}}), kSwitch, true},
    {"ScreenOneSwitchRefusedStaysOne", true, JoinLines(With(kDefaults, {{29, "1"}})), true,
     With(kDefaults, {{29, "1"}}), kSwitch, false},
    {"ScreenNonzeroSettlesToOne", true, JoinLines(With(kDefaults, {{29, "2"}})), false,
     With(kDefaults, {{29, "1"}}), kSwitch, true},
    {"ScreenNegativeRefusedSettlesToOne", true, JoinLines(With(kDefaults, {{29, "-3"}})), true,
     With(kDefaults, {{29, "1"}}), kSwitch, false},
    {"LinesAfter29Ignored",
     true,
     JoinLines(With(kDefaults, {{1, "Y"}})) + "junk\r\n$$\r\n" + JoinLines(kDefaults),
     false,
     With(kDefaults, {{1, "Y"}}),
     {},
     false},
};

}  // namespace

// WithParamInterface adds only GetParam, as MenuTest already brings the test base class;
// TestWithParam would bring it in a second time.
class MenuDataFileRead : public MenuTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(MenuDataFileRead, SettlesTableSettingsAndWindowAndWritesThemBack) {
  const ReadCase& c = GetParam();
  if (c.exists) WriteFile("pekoto.dat", c.bytes);
  // Must be set before the form is created, since the switch is asked for during creation.
  os->refuseSwitch = c.refuseSwitch;
  CreateFramedForm();
  EXPECT_TRUE(form->dataFileRead);
  EXPECT_EQ(StateLines(*form), c.state);
  EXPECT_EQ(os->displayLog, c.log);
  EXPECT_EQ(os->window.bordered, !c.fullScreenLayout);
  if (c.fullScreenLayout) {
    EXPECT_EQ(form->Width(), 640);
    EXPECT_EQ(form->Left(), 0);
  } else {
    // The bordered window is 8 wider than the 640 of full screen and centred on a 1920 wide
    // desktop: (1920 - 648) / 2 = 636.
    EXPECT_EQ(form->Width(), 648);
    EXPECT_EQ(form->Left(), (1920 - 648) / 2);
  }
  // What was read is what the close writes, in the one canonical form.
  form->Close();
  EXPECT_TRUE(os->errors.empty());
  // The same list checks memory and file, so a score read as "$10" must come back as "16" and a
  // music line of "7" as "1".
  EXPECT_EQ(ReadFile("pekoto.dat"), JoinLines(c.state));
}

INSTANTIATE_TEST_SUITE_P(Menu, MenuDataFileRead, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                           // GoogleTest takes only letters, digits and underscores here, and each
                           // name must be unique in the suite.
                           return std::string(info.param.name);
                         });

// The desktop's files in a folder of the test's own: links, modes, pipes and limits are the
// operating system's.
class DesktopFilesTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    // Has to be in place before a test creates its form, because the form reads pekoto.dat while
    // it is being created.
    os->UseFiles(platform::CreatePosixFiles(workDir));
  }
  std::string At(const std::string& name) const { return workDir + "/" + name; }
};

class MenuDataFile : public DesktopFilesTest {};

TEST_F(MenuDataFile, UnreadableFileGivesTheDefaults) {
  // A folder under the file's name fails to read for every user, whereas a file without read
  // permission would still open for root.
  std::filesystem::create_directory(At("pekoto.dat"));
  CreateForm();
  EXPECT_EQ(StateLines(*form), kDefaults);
  // Unlike a file of 28 lines, one that cannot be read does not ask for full screen.
  EXPECT_TRUE(os->displayLog.empty());
}

TEST_F(MenuDataFile, WritesTheDefaultTableByteForByte) {
  CreateForm();
  form->Close();
  // Spelled out in bytes instead of built with JoinLines, so a mistake shared by the helper and
  // the writer cannot hide.
  EXPECT_EQ(
      ReadFile("pekoto.dat"),
      "Gorbo\r\n1500\r\n15\r\nPekoto\r\n1500\r\n15\r\nZAK\x8B\xB3\x8A\xAF\r\n1500\r\n15\r\n"
      "Tenpel\r\n1000\r\n10\r\nWarabeka\r\n1000\r\n10\r\n\x8D\xBB\x92\x6A\x8E\xDD\r\n1000\r\n"
      "10\r\nRik\r\n500\r\n5\r\nNuppo\r\n500\r\n5\r\nPomu\x8C\x52\x91\x82\r\n500\r\n5\r\n1\r\n"
      "0\r\n");
  EXPECT_EQ(FolderEntries(workDir), std::vector<std::string>{"pekoto.dat"});
}

TEST_F(MenuDataFile, DamagedFileIsKeptAsideWhenTheDefaultsReplaceIt) {
  const std::string damaged = JoinLines(With(kDefaults, {{1, "Mine"}, {2, "abc"}}));
  WriteFile("pekoto.dat", damaged);
  CreateForm();
  EXPECT_EQ(StateLines(*form), kDefaults);
  form->Close();
  EXPECT_EQ(ReadFile("pekoto.dat"), JoinLines(kDefaults));
  EXPECT_EQ(ReadFile("pekoto.dat.damaged"), damaged);

  // A file that reads well is not copied anywhere.
  std::filesystem::remove(At("pekoto.dat.damaged"));
  // The file now holds the defaults saved by the first form, so the second form reads it well and
  // has no cause to make a copy.
  app->DestroyMainForm();
  CreateForm();
  form->Close();
  EXPECT_FALSE(FileExists("pekoto.dat.damaged"));
}

// Keeping the unreadable file aside is a courtesy: when it cannot be done the table is still
// saved, and the one error box says what was not kept.
TEST_F(MenuDataFile, DamagedCopyThatFailsStillSavesTheTable) {
  enum Way { FolderInTheWayOfTheCopy, StoredFileGoneDuringTheRun };
  for (Way way : {FolderInTheWayOfTheCopy, StoredFileGoneDuringTheRun}) {
    SCOPED_TRACE(way);
    // Both ways run in one test, so the folder, the form and the errors of the first pass are
    // cleared before the second.
    std::filesystem::remove_all(At("pekoto.dat.damaged"));
    WriteFile("pekoto.dat", "no table here\r\n");
    if (way == FolderInTheWayOfTheCopy) std::filesystem::create_directory(At("pekoto.dat.damaged"));
    if (form) app->DestroyMainForm();
    os->errors.clear();
    CreateForm();
    // Removed after the form has read it and before the close, so there is nothing left to copy
    // aside.
    if (way == StoredFileGoneDuringTheRun) std::filesystem::remove(At("pekoto.dat"));
    form->Close();
    EXPECT_EQ(ReadFile("pekoto.dat"), JoinLines(kDefaults));
    ASSERT_EQ(os->errors.size(), 1u);
    EXPECT_NE(os->errors[0].find(workDir + "/pekoto.dat.damaged"), std::string::npos)
        << os->errors[0];
  }
}

TEST_F(MenuDataFile, AnyNameBytesReadAndWrittenBackUnchanged) {
  // Every byte but NUL, CR and LF, spread over the names and stage texts, with split
  // double-byte characters at the ends.
  std::string all;
  for (int b = 1; b < 256; ++b) {
    if (b != '\r' && b != '\n') all += static_cast<char>(b);
  }
  Lines lines = kDefaults;
  for (int k = 0; k < 9; ++k) {
    lines[3 * k] = all.substr(28 * k, 28) + "\x81";
    lines[3 * k + 2] = "\xE0" + all.substr(28 * k + 14, 14);
  }
  // Both settings are the opposite of the defaults, so falling back to the defaults could not pass
  // for a good read.
  lines[27] = "0", lines[28] = "1";
  const std::string bytes = JoinLines(lines);
  WriteFile("pekoto.dat", bytes);
  CreateForm();
  os->CloseWindow(os->now);
  RunLoop();
  EXPECT_EQ(ReadFile("pekoto.dat"), bytes);
  EXPECT_EQ(os->displayLog, (std::vector<std::string>{kSwitch[0], "restore"}));
}

TEST_F(MenuDataFile, ReplacingKeepsTheFileModeAndALinkStaysALink) {
  std::filesystem::create_directory(At("kept"));
  WriteFile("kept/real.dat", JoinLines(kDefaults));
  // Set outright, because the mode a new file gets depends on the umask.
  chmod(At("kept/real.dat").c_str(), 0640);
  // A relative target is resolved from the link's own folder, so this leads to kept/real.dat under
  // workDir whatever the current directory is.
  std::filesystem::create_symlink("kept/real.dat", At("pekoto.dat"));
  CreateForm();
  form->musicOn = 0;
  form->Close();
  EXPECT_TRUE(std::filesystem::is_symlink(At("pekoto.dat")));
  // The changed music line shows that the save went through the link to its target.
  EXPECT_EQ(ReadFile("kept/real.dat"), JoinLines(With(kDefaults, {{28, "0"}})));
  struct stat st;
  ASSERT_EQ(stat(At("kept/real.dat").c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permissions.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(FolderEntries(At("kept")), std::vector<std::string>{"real.dat"});
}

TEST_F(MenuDataFile, NothingIsWrittenWhenStartUpFailedBeforeTheRead) {
  WriteFile("pekoto.dat", "not ours to replace");
  os->programPath = workDir + "/nowhere/mikiwame";  // no pictures there
  CreateForm();
  ASSERT_EQ(os->errors.size(), 1u);
  // This flag stays false when start-up stops early, and the close then leaves the file alone
  // instead of writing a table over it.
  EXPECT_FALSE(form->dataFileRead);
  form->Close();
  EXPECT_EQ(ReadFile("pekoto.dat"), "not ours to replace");
  EXPECT_EQ(os->errors.size(), 1u);
}

// Ways a save can fail; each must leave the stored file as it was and say why.
enum class Failure { ReadOnlyFolder, ReadOnlyFile, FileSizeLimit, FolderInTheWay, NamedPipe };

class MenuDataFileWriteFails : public DesktopFilesTest,
                               public ::testing::WithParamInterface<Failure> {};

// The obstacles made of a folder or a pipe stand before the form is created; the permissions and
// the size limit come after it, so that the old file is read normally and only the save meets
// them. Limit and folder mode are undone before the checks.
TEST_P(MenuDataFileWriteFails, ReportsAndKeepsTheOldFile) {
  const Failure failure = GetParam();
  const std::string old = JoinLines(With(kDefaults, {{1, "Old"}, {29, "1"}}));
  if (failure == Failure::FolderInTheWay) {
    std::filesystem::create_directories(At("pekoto.dat/inside"));
  } else if (failure == Failure::NamedPipe) {
    ASSERT_EQ(mkfifo(At("pekoto.dat").c_str(), 0600), 0);  // with no writer: reading it would block
  } else {
    WriteFile("pekoto.dat", old);
  }
  CreateForm();
  form->musicOn = 0;  // something new to save
  rlimit oldLimit{};
  if (failure == Failure::ReadOnlyFolder) {
    chmod(workDir.c_str(), 0555);
    // Root passes this check despite the mode, and the save would then succeed. The skip leaves
    // the test at once, so the folder's mode is put back first.
    if (access(workDir.c_str(), W_OK) == 0) {
      chmod(workDir.c_str(), 0700);
      GTEST_SKIP() << "this user can write to a read-only folder";
    }
  } else if (failure == Failure::ReadOnlyFile) {
    // On POSIX a rename can replace a file whatever the file's own mode, since the folder's mode
    // decides; here 0444 alone must make the save fail.
    chmod(At("pekoto.dat").c_str(), 0444);
    if (access(At("pekoto.dat").c_str(), W_OK) == 0)
      GTEST_SKIP() << "this user can write to a read-only file";
  } else if (failure == Failure::FileSizeLimit) {
    // By default this signal ends the process; ignored, it lets the write past the limit fail with
    // an error.
    signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &oldLimit);
    rlimit small = oldLimit;
    // The first three entries take 52 bytes with their line ends and the fourth reaches 70, so the
    // limit cuts the write inside the table. Only the soft limit is lowered, which allows raising
    // it again afterwards.
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
  }

  os->CloseWindow(os->now);
  RunLoop();

  // The limit holds for the whole process, so it is lifted before anything else writes a file.
  if (failure == Failure::FileSizeLimit) setrlimit(RLIMIT_FSIZE, &oldLimit);
  chmod(workDir.c_str(), 0700);
  // A failed save does not hold up the close.
  EXPECT_TRUE(app->Terminated());
  ASSERT_EQ(os->errors.size(), 1u);
  // rfind from position 0 tests for a prefix: the box's text must start with this title.
  EXPECT_EQ(os->errors[0].rfind("見極王|", 0), 0u) << os->errors[0];
  EXPECT_NE(os->errors[0].find(workDir + "/pekoto.dat"), std::string::npos) << os->errors[0];
  EXPECT_NE(os->errors[0].find("保存できません"), std::string::npos) << os->errors[0];
  EXPECT_EQ(os->errors[0].find("Cannot"), std::string::npos) << os->errors[0];
  if (failure == Failure::FolderInTheWay) {
    EXPECT_TRUE(std::filesystem::is_directory(At("pekoto.dat/inside")));
  } else if (failure == Failure::NamedPipe) {
    EXPECT_TRUE(std::filesystem::is_fifo(At("pekoto.dat")));
  } else {
    EXPECT_EQ(ReadFile("pekoto.dat"), old);
    // The close still restores the display it switched.
    ASSERT_FALSE(os->displayLog.empty());
    EXPECT_EQ(os->displayLog.back(), "restore");
  }
  // No half-written or temporary file may stay beside the stored one, whichever way the save
  // failed.
  EXPECT_EQ(FolderEntries(workDir), std::vector<std::string>{"pekoto.dat"});
}

std::string FailureName(const ::testing::TestParamInfo<Failure>& info) {
  // Indexed by the enumerator's value, so the names must keep the order of Failure, and a new way
  // to fail needs its name in the same place.
  const char* names[] = {"ReadOnlyFolder", "ReadOnlyFile", "FileSizeLimit", "FolderInTheWay",
                         "NamedPipe"};
  return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Menu, MenuDataFileWriteFails,
                         ::testing::Values(Failure::ReadOnlyFolder, Failure::ReadOnlyFile,
                                           Failure::FileSizeLimit, Failure::FolderInTheWay,
                                           Failure::NamedPipe),
                         FailureName);

TEST(MenuNumber, WholeNumbersInTheAcceptedForms) {
  struct Case {
    const char* text;
    bool ok;
    std::int32_t value;
  };
  // Accepted are leading spaces, one sign, an optional $ or 0x, then digits up to the very end.
  // Leading zeros do not count towards overflow, so 31 zeros and a 1 give 1. Decimals must fit a
  // signed 32-bit number, while hex may use all 32 bits: 0x80000000 is INT_MIN, but $100000000
  // needs a 33rd bit and is refused.
  const Case cases[] = {
      {"0", true, 0},
      {"-0", true, 0},
      {"007", true, 7},
      {"   12", true, 12},
      {"+7", true, 7},
      {"2147483647", true, INT_MAX},
      {"-2147483648", true, INT_MIN},
      {"00000000000000000000000000000001", true, 1},
      {"$7FFFFFFF", true, INT_MAX},
      {"$FFFFFFFF", true, -1},
      {"0x80000000", true, INT_MIN},
      {"0XaB", true, 171},
      {"-$10", true, -16},
      {" +0x10", true, 16},
      {"", false, 0},
      {"   ", false, 0},
      {"-", false, 0},
      {"+", false, 0},
      {"$", false, 0},
      {"0x", false, 0},
      {"-0x", false, 0},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999", false, 0},
      {"$100000000", false, 0},
      {"0x000000001FFFFFFFF", false, 0},
      {"12 ", false, 0},
      {"1 2", false, 0},
      {"1a", false, 0},
      {"$G", false, 0},
      {"--1", false, 0},
      {"+-1", false, 0},
      {"- 1", false, 0},
      {"$-1", false, 0},
      {"1.0", false, 0},
      {"1e3", false, 0},
      {"\t5", false, 0},
      {"\xEF\xBC\x91", false, 0},  // a full-width digit
  };
  for (const Case& c : cases) {
    // No case expects 12345, so a call that reports success without storing a value is caught.
    // After a refusal v is not checked.
    std::int32_t v = 12345;
    EXPECT_EQ(platform::TryStrToInt(c.text, v), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    }
  }
}

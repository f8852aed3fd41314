// The per-user single-instance lock, held by one process at a time and dropped with it.
#include "platform/native/instance_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Exit status of f run in a child process.
int InChild(const std::function<int()>& f) {
  pid_t pid = fork();
  // _exit skips the exit handlers and stream buffers inherited from the test process. Only the low
  // 8 bits of the result reach the parent.
  if (pid == 0) _exit(f());
  int status = 0;
  // -1 cannot be mistaken for an exit status, which is 0 to 255; a child ended by a signal lands
  // here too.
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Gives 1 if another process could take the lock and 0 if it was refused. The lock is destroyed
// when the lambda returns, so a successful try does not keep it.
int TryInChild(const std::string& name, const std::string& dir) {
  return InChild([&] {
    platform::NamedLock lock;
    return lock.Acquire(name, dir) ? 1 : 0;
  });
}

enum class RuntimeDir { Private, Unset, WorldWritable };

// Also supplies the test name suffixes, so the words must hold only characters that GoogleTest
// accepts in names.
const char* Describe(RuntimeDir d) {
  switch (d) {
    case RuntimeDir::Private:
      return "PrivateRuntimeDir";
    case RuntimeDir::Unset:
      return "NoRuntimeDir";
    default:
      return "WorldWritableRuntimeDir";
  }
}
void PrintTo(RuntimeDir d, std::ostream* os) {
  *os << Describe(d);
}

class NamedLockTest : public ::testing::TestWithParam<RuntimeDir> {
 protected:
  void SetUp() override {
    static int serial = 0;
    // The process id and the counter keep parallel runs and successive tests from competing for
    // one lock.
    name_ = "mikiwame-test-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    dir_ = fs::path(::testing::TempDir()) / name_;
    fs::create_directories(dir_);
    switch (GetParam()) {
      case RuntimeDir::Private:
        // Set explicitly because the mode from create_directories depends on the umask.
        chmod(dir_.c_str(), 0700);
        runtime_ = dir_;
        break;
      case RuntimeDir::Unset:
        // dir_ exists here as well but is not passed on, which lets the test check that it stays
        // empty.
        break;
      case RuntimeDir::WorldWritable:  // as /tmp is: anybody could have planted the file
        chmod(dir_.c_str(), 01777);
        runtime_ = dir_;
        break;
    }
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string name_, runtime_;
  fs::path dir_;
};

TEST_P(NamedLockTest, OneHolderAtATime) {
  platform::NamedLock first;
  ASSERT_TRUE(first.Acquire(name_, runtime_));
  EXPECT_EQ(TryInChild(name_, runtime_), 0);
  EXPECT_EQ(TryInChild(name_ + "-other", runtime_), 1);  // other names are other locks

  if (GetParam() == RuntimeDir::Private) {
    struct stat st;
    ASSERT_EQ(stat((dir_ / (name_ + ".lock")).c_str(), &st), 0);
    // The mask removes the file type bits: 0100600 becomes 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  } else {
    EXPECT_TRUE(fs::is_empty(dir_)) << "no file where others can write";
  }

  first.Release();
  // The child's lock ends with the child, which leaves it free for the same object below.
  EXPECT_EQ(TryInChild(name_, runtime_), 1);
  // And the same object can take it again.
  EXPECT_TRUE(first.Acquire(name_, runtime_));
  EXPECT_EQ(TryInChild(name_, runtime_), 0);
}

TEST_P(NamedLockTest, DroppedWhenTheHolderDies) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    platform::NamedLock lock;
    char ok = lock.Acquire(name_, runtime_) ? 1 : 0;
    // The byte is sent after the attempt, so the parent's read waits until the lock is settled.
    if (write(ready[1], &ok, 1) != 1) _exit(2);
    for (;;) pause();
  }
  // With the parent's write end closed, a child that dies early makes the read return 0 instead of
  // blocking forever.
  close(ready[1]);
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  close(ready[0]);
  EXPECT_EQ(ok, 1);

  platform::NamedLock second;
  EXPECT_FALSE(second.Acquire(name_, runtime_));
  // SIGKILL cannot be caught, so no destructor runs in the holder and the system alone must drop
  // the lock.
  kill(holder, SIGKILL);
  int status = 0;
  // Waiting makes sure the holder is really gone before the next attempt.
  waitpid(holder, &status, 0);
  EXPECT_TRUE(second.Acquire(name_, runtime_));
}

// A copy started from a shell without XDG_RUNTIME_DIR, or with another one, meets the copy
// that holds the lock.
TEST(NamedLock, TheEnvironmentsRuntimeFolderDoesNotSplitTheLock) {
  const std::string name = "mikiwame-test-env-" + std::to_string(getpid());
  const fs::path dir = fs::path(::testing::TempDir()) / name;
  fs::create_directories(dir);
  chmod(dir.c_str(), 0700);
  std::string saved;
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  // Copied because setenv may invalidate the pointer from getenv; afterwards old only tells
  // whether the variable was set.
  if (old) saved = old;
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  platform::NamedLock holder;
  ASSERT_TRUE(holder.Acquire(name));
  unsetenv("XDG_RUNTIME_DIR");
  // The child inherits the environment as just changed, so it looks for the lock without the
  // folder the holder was given.
  EXPECT_EQ(InChild([&] { return platform::NamedLock().Acquire(name) ? 1 : 0; }), 0);
  holder.Release();
  EXPECT_EQ(InChild([&] { return platform::NamedLock().Acquire(name) ? 1 : 0; }), 1);
  if (old) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// The display names the session: screens of one server are one, other servers are others.
TEST(NamedLock, DisplaySessionOfTheEnvironment) {
  // A null display or wayland means the variable is unset. The screen number is dropped, so ":0.1"
  // gives ":0", and DISPLAY wins when both are set.
  struct Case {
    const char *display, *wayland, *session;
  } cases[] = {
      {":0", nullptr, ":0"},
      {":0.1", nullptr, ":0"},
      {"unix:0.0", nullptr, ":0"},
      {":12", "wayland-0", ":12"},
      {"host:10.0", nullptr, "host:10"},
      {nullptr, "wayland-1", "wayland:wayland-1"},
      {nullptr, nullptr, ""},
  };
  std::string savedX, savedW;
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  if (x) savedX = x;
  if (w) savedW = w;
  for (const Case& c : cases) {
    c.display ? setenv("DISPLAY", c.display, 1) : unsetenv("DISPLAY");
    c.wayland ? setenv("WAYLAND_DISPLAY", c.wayland, 1) : unsetenv("WAYLAND_DISPLAY");
    EXPECT_EQ(platform::DisplaySession(), c.session)
        << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-");
  }
  x ? setenv("DISPLAY", savedX.c_str(), 1) : unsetenv("DISPLAY");
  w ? setenv("WAYLAND_DISPLAY", savedW.c_str(), 1) : unsetenv("WAYLAND_DISPLAY");
}

// Runs every TEST_P once per folder kind, two tests by three kinds; the plain TEST cases set up
// their own environment.
INSTANTIATE_TEST_SUITE_P(Everywhere, NamedLockTest,
                         ::testing::Values(RuntimeDir::Private, RuntimeDir::Unset,
                                           RuntimeDir::WorldWritable),
                         [](const ::testing::TestParamInfo<RuntimeDir>& info) {
                           return std::string(Describe(info.param));
                         });

}  // namespace

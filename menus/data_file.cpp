// The settings-and-ranking file "pekoto.dat": 29 CR LF lines of code page 932 bytes in the
// working directory, read at start-up and written at close.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "app/Unit1.h"
#include "display/DisplayMode.h"
#include "menus/data_table.h"

using namespace platform;

namespace {

const char kFileName[] = "pekoto.dat";
const char kDamagedName[] = "pekoto.dat.damaged";

// The file's bytes up to a NUL byte, which ends the text. False when it cannot be read.
bool LoadBytes(const char* path, std::string& bytes) {
  // Not blocking on open: a named pipe in the file's place would wait for a writer for ever.
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // Anything but a regular file is left alone, and reported when the save finds it.
    close(fd);
    return false;
  }
  bytes.clear();
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    // The text ends at a NUL byte; reading no further also ends a file that never does.
    const char* nul = static_cast<const char*>(std::memchr(buf, '\0', static_cast<std::size_t>(n)));
    bytes.append(buf, nul ? static_cast<std::size_t>(nul - buf) : static_cast<std::size_t>(n));
    if (nul) break;
  }
  close(fd);
  return true;
}

std::string ErrorText(int err) {
  return std::strerror(err);
}

// The file as the player would look for it: its full path when the folder is known.
std::string Describe(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char buf[PATH_MAX];
  if (getcwd(buf, sizeof buf)) return std::string(buf) + "/" + path;
  return path;
}

struct SaveFailure : Exception {
  SaveFailure(const std::string& target, const std::string& why)
      : Exception("Cannot save the ranking and settings to \"" + Describe(target) + "\": " + why),
        cause(why) {}
  std::string cause;
};

[[noreturn]] void Fail(const std::string& target, const std::string& cause) {
  throw SaveFailure(target, cause);
}

bool WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Replaces `target` with `data` without ever leaving it half written: the bytes go to a new
// file beside it, reach the disk, and only then take its place by rename.
void ReplaceFile(const std::string& target, const std::string& data) {
  // A symbolic link stays a link: the file it points at is the one replaced.
  std::string path = target;
  struct stat st;
  if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = realpath(target.c_str(), nullptr)) {
      path = real;
      std::free(real);
    }
  }
  bool existed = stat(path.c_str(), &st) == 0;
  if (existed && !S_ISREG(st.st_mode)) Fail(path, "it is not a regular file");
  // A file the player made read-only is not ours to replace.
  if (existed && access(path.c_str(), W_OK) != 0) Fail(path, ErrorText(errno));

  const std::size_t slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temp = dir + base + "." + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".tmp";
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt >= 100)) Fail(path, ErrorText(errno));
  }

  int err = 0;
  if (existed && fchmod(fd, st.st_mode & 07777) != 0) err = errno;
  if (!err && !WriteAll(fd, data)) err = errno;
  if (!err && fsync(fd) != 0) err = errno;
  if (close(fd) != 0 && !err) err = errno;
  if (!err && rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err) {
    unlink(temp.c_str());
    Fail(path, ErrorText(err));
  }
  // Make the rename itself durable; the new file is in place either way.
  int dirFd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
}

}  // namespace

void TForm1::ReadDataFile() {
  std::string bytes;
  DataTable table;
  if (!LoadBytes(kFileName, bytes) || !ParseDataTable(bytes, table)) {
    struct stat st;
    dataFileDamaged = stat(kFileName, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
    // Missing, unreadable, short or broken: all defaults, and the window.
    ResetRanking();
    musicOn = 1;
    fullScreen = 0;
    dataFileRead = true;
    ApplyWindowedLayout();
    return;
  }

  for (int r = 0; r < 3; ++r) {
    for (int d = 1; d <= 3; ++d) {
      ranking.name[d][r] = table.name[d][r];
      ranking.score[d][r] = table.score[d][r];
      ranking.stage[d][r] = table.stage[d][r];
    }
  }
  musicOn = table.music;
  dataFileRead = true;

  if (table.hasScreen) {
    fullScreen = table.screen;
    if (fullScreen == 0) {
      ApplyWindowedLayout();
    } else if (SetDisplayMode(geometry::kPictureWidth, geometry::kPictureHeight)) {
      ApplyFullScreenLayout();
    } else {
      // The setting stays full screen, so the next start tries again.
      ApplyWindowedLayout();
    }
  } else {
    FullScreenIfPossible();
  }
}

void TForm1::WriteDataFile() {
  // A start-up that failed before the file was read has nothing to say about it.
  if (!dataFileRead) return;
  DataTable table;
  for (int r = 0; r < 3; ++r) {
    for (int d = 1; d <= 3; ++d) {
      table.name[d][r] = ranking.name[d][r];
      table.score[d][r] = ranking.score[d][r];
      table.stage[d][r] = ranking.stage[d][r];
    }
  }
  table.music = musicOn;
  table.screen = fullScreen;
  const std::string data = FormatDataTable(table);
  // The defaults replace a file that did not read; its bytes stay beside it for the player.
  // That copy is a courtesy: when it fails, the table is still saved and both are reported.
  std::string keptAside;
  if (dataFileDamaged) {
    dataFileDamaged = false;
    std::ifstream in(kFileName, std::ios::binary);
    std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string cause = !in.is_open() || in.bad() ? "it can no longer be read"
                        : old.empty()             ? "it is empty now"
                                                  : "";
    if (cause.empty()) {
      try {
        ReplaceFile(kDamagedName, old);
      } catch (const SaveFailure& e) {
        cause = e.cause;
      }
    }
    if (!cause.empty()) {
      keptAside = "The unreadable \"" + Describe(kFileName) + "\" could not be kept as \"" +
                  Describe(kDamagedName) + "\": " + cause + ".";
    }
  }
  try {
    ReplaceFile(kFileName, data);
  } catch (const Exception& e) {
    if (keptAside.empty()) throw;
    throw Exception(keptAside + "\n" + e.what());
  }
  if (!keptAside.empty()) {
    throw Exception(keptAside + "\nThe ranking and settings were saved in its place.");
  }
}

// The desktop's files: POSIX calls, so that a replaced file is never seen half written and a
// named pipe in a file's place never blocks the game.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace platform {

namespace {

// Names become paths through At; apart from the folder there is no state, so each call looks at
// the disk afresh. Failures come back in the return value, and only Replace fills in a reason.
class PosixFiles : public FileStore {
 public:
  explicit PosixFiles(std::string folder) : folder_(std::move(folder)) {}

  // True with `whole` false means that the file goes on past `limit` and `bytes` holds its first
  // `limit` bytes. After a read error `bytes` may hold a part.
  bool Read(const std::string& name, std::size_t limit, std::string& bytes, bool& whole) override {
    const std::string path = At(name);
    // Not blocking on open: a named pipe in the file's place would wait for a writer for ever.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st;
    // Asked of the open descriptor, so the file checked is the file read, even if the name passes
    // to another meanwhile.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      return false;
    }
    bytes.clear();
    whole = false;
    char buf[4096];
    for (;;) {
      // At the limit one more byte is asked for: with limit 5000 the reads want 4096, 904 and 1,
      // and a file of exactly 5000 still ends as whole.
      std::size_t want = bytes.size() < limit ? limit - bytes.size() : 1;
      if (want > sizeof buf) want = sizeof buf;
      ssize_t n = read(fd, buf, want);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        close(fd);
        return false;
      }
      if (n == 0) {
        whole = true;
        break;
      }
      // One byte past the limit only tells that there is more.
      if (bytes.size() >= limit) break;
      bytes.append(buf, static_cast<std::size_t>(n));
    }
    close(fd);
    return true;
  }

  // Writes a new file beside the old one and renames it over the name. `replaced` gets the final
  // path before the checks, so it is set on failure too.
  bool Replace(const std::string& name, const std::string& data, std::string& replaced,
               std::string& error) override {
    // A symbolic link stays a link: the file it points at is the one replaced.
    std::string path = At(name);
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      if (char* real = realpath(path.c_str(), nullptr)) {
        path = real;
        std::free(real);
      }
    }
    replaced = path;
    bool existed = stat(path.c_str(), &st) == 0;
    if (existed && !S_ISREG(st.st_mode)) return Fail(error, "it is not a regular file");
    // A file the player made read-only is not ours to replace.
    if (existed && access(path.c_str(), W_OK) != 0) return Fail(error, std::strerror(errno));

    // The temporary shares the folder because rename cannot cross file systems: in process 1234,
    // "save/a.dat" gives "save/a.dat.1234-0.tmp".
    const std::size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
      temp = dir + base + "." + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".tmp";
      fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      // A name already taken moves on to the next number; another error, or the hundredth retry,
      // gives up.
      if (fd < 0 && (errno != EEXIST || attempt >= 100)) return Fail(error, std::strerror(errno));
    }

    int err = 0;
    if (existed && fchmod(fd, st.st_mode & 07777) != 0) err = errno;
    if (!err && !WriteAll(fd, data)) err = errno;
    // Synced before the rename, so that the name does not point at unwritten data after a crash.
    // err keeps the first failure and stops the later steps, except for close.
    if (!err && fsync(fd) != 0) err = errno;
    if (close(fd) != 0 && !err) err = errno;
    if (!err && rename(temp.c_str(), path.c_str()) != 0) err = errno;
    if (err) {
      unlink(temp.c_str());
      return Fail(error, std::strerror(err));
    }
    // Make the rename itself durable; the new file is in place either way.
    int dirFd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
      fsync(dirFd);
      close(dirFd);
    }
    return true;
  }

  bool Remove(const std::string& name) override {
    const std::string path = At(name);
    struct stat st;
    // A name that is already gone counts as removed. With lstat a symbolic link is removed itself,
    // not its target.
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return false;
    return unlink(path.c_str()) == 0 || errno == ENOENT;
  }

  bool MakeFolder(const std::string& name) override {
    const std::string path = At(name);
    if (mkdir(path.c_str(), 0777) == 0) return true;
    struct stat st;
    // errno is tested before stat can change it. An existing folder, or a link to one, is success.
    return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  PathInfo Describe(const std::string& name) override {
    const std::string path = At(name);
    PathInfo info;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return info;
    info.kind = S_ISREG(st.st_mode)   ? PathKind::Regular
                : S_ISDIR(st.st_mode) ? PathKind::Directory
                                      : PathKind::Other;
    if (info.kind == PathKind::Regular) info.size = static_cast<std::uint64_t>(st.st_size);
    info.readOnly = access(path.c_str(), W_OK) != 0;
    return info;
  }

  std::string FullPath(const std::string& name) override {
    const std::string path = At(name);
    // Only puts the working directory in front; links and ".." stay as they are.
    if (!path.empty() && path[0] == '/') return path;
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof buf)) return std::string(buf) + "/" + path;
    return path;
  }

 private:
  // Absolute names bypass the folder; with no folder a relative name depends on the working
  // directory.
  std::string At(const std::string& name) const {
    if (folder_.empty() || (!name.empty() && name[0] == '/')) return name;
    return folder_ + "/" + name;
  }

  static bool Fail(std::string& error, const std::string& why) {
    error = why;
    return false;
  }

  static bool WriteAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
      ssize_t n = write(fd, data.data() + done, data.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // The caller takes errno as its error flag, so a write of nothing must not leave it 0 and
        // pass for success.
        if (n == 0) errno = EIO;
        return false;
      }
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  std::string folder_;
};

}  // namespace

std::string RunningProgramFile() {
  char buf[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from the returned count.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

std::unique_ptr<FileStore> CreatePosixFiles(const std::string& folder) {
  return std::make_unique<PosixFiles>(folder);
}

}  // namespace platform

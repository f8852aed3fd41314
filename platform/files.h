// File access as the platform provides it: the desktop's folders, the browser's page storage,
// or the headless platform's memory. The game names files by path; relative paths are in the
// platform's working folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

enum class PathKind { Missing, Regular, Directory, Other };

struct PathInfo {
  PathKind kind = PathKind::Missing;
  std::uint64_t size = 0;  // of a regular file
  bool readOnly = false;   // the file may not be replaced
};

class FileStore {
 public:
  virtual ~FileStore() = default;

  // The first `limit` bytes of a regular file; `whole` tells whether that was all of it.
  // False when nothing stands there, it is not a regular file or it cannot be read. Never
  // waits on a named pipe or a device.
  virtual bool Read(const std::string& path, std::size_t limit, std::string& bytes,
                    bool& whole) = 0;
  // Puts `data` in the file's place all at once: a reader sees the old bytes or the new, never
  // a part. A link stays a link (the file it points at is replaced) and a replaced file keeps
  // its permissions; a read-only file or anything but a regular file is not replaced.
  // `replaced` gets the path actually written; on failure, `error` says why.
  virtual bool Replace(const std::string& path, const std::string& data, std::string& replaced,
                       std::string& error) = 0;
  // Removes a regular file; true when none stands there afterwards.
  virtual bool Remove(const std::string& path) = 0;
  // Makes a folder (its parent must exist); true when one stands there afterwards.
  virtual bool MakeFolder(const std::string& path) = 0;
  virtual PathInfo Describe(const std::string& path) = 0;
  bool Exists(const std::string& path) { return Describe(path).kind != PathKind::Missing; }
  // The path as a player would look for it: absolute where the folder is known.
  virtual std::string FullPath(const std::string& path) = 0;
};

// The platform's file store (the installed backend's).
FileStore& Files();

// Files that reach the program after it starts: the page fetches all but what the title needs
// in the background. A reader asks Pending() before reading such a file, and may read it later,
// where it is first needed, after Await().
class LateFiles {
 public:
  virtual ~LateFiles() = default;
  // True while `path` is not there yet but is on its way (or its fetch failed).
  virtual bool Pending(const std::string& path) = 0;
  // Returns once `path` is there; meanwhile the program waits, telling the player of a failure.
  virtual void Await(const std::string& path) = 0;
};
// Not owned. None (the default, the desktop's case) means every file is there from the start.
void SetLateFiles(LateFiles* late);
LateFiles* Late();

// The desktop's: POSIX files, relative paths taken in `folder` (the working folder when empty).
// Defined in the desktop's platform library only.
std::unique_ptr<FileStore> CreatePosixFiles(const std::string& folder = "");
// The running program's own file, absolute; empty when the system does not say.
std::string RunningProgramFile();

}  // namespace platform

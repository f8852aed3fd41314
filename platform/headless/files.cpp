/*
 * Keeps a small file system in maps and sets, keyed by the full path that Path() builds, so
 * callers may mix relative and absolute names. Reading and describing look in memory first and
 * fall back to the disk; replacing, removing and making folders touch memory alone. An entry in
 * memory therefore hides whatever the disk has at the same path.
 */
#include "platform/headless/files.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace platform {
namespace headless {

namespace {

// Expects a path already resolved by Path(). With the default folder, relative names have become
// absolute by then and can reach the disk too.
bool FromDisk(bool diskBelow, const std::string& path) {
  return diskBelow && !path.empty() && path[0] == '/';
}

}  // namespace

// Joins text without tidying it: "a.txt" becomes "/headless/a.txt", while "x/../a.txt" stays a
// different key.
std::string MemoryFiles::Path(const std::string& name) const {
  if (!name.empty() && name[0] == '/') return name;
  return folder + "/" + name;
}

std::string MemoryFiles::Contents(const std::string& name) const {
  auto it = files.find(Path(name));
  return it == files.end() ? std::string() : it->second;
}

bool MemoryFiles::Read(const std::string& name, std::size_t limit, std::string& bytes,
                       bool& whole) {
  const std::string path = Path(name);
  auto it = files.find(path);
  if (it != files.end()) {
    bytes = it->second.substr(0, limit);
    // A file of exactly `limit` bytes is whole; with a limit of 4, "abcde" gives "abcd" and false.
    whole = it->second.size() <= limit;
    return true;
  }
  if (folders.count(path) || others.count(path) || !FromDisk(diskBelow, path)) return false;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(limit, '\0');
  in.read(&bytes[0], static_cast<std::streamsize>(limit));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  // Peeking one byte further tells a file that just fits from a longer one. A short read has
  // already hit the end and also counts as whole.
  whole = in.peek() == std::char_traits<char>::eof();
  // A short read sets the fail bit as well, so only bad() marks a real error.
  return !in.bad();
}

bool MemoryFiles::Replace(const std::string& name, const std::string& data, std::string& replaced,
                          std::string& error) {
  // Set before the checks, so the caller has the full path even when the replace fails.
  replaced = Path(name);
  if (folders.count(replaced) || others.count(replaced)) {
    error = "it is not a regular file";
  } else if (readOnly.count(replaced)) {
    error = "Permission denied";
  } else if (!refuseWrites.empty()) {
    error = refuseWrites;
  } else {
    files[replaced] = data;
    return true;
  }
  return false;
}

bool MemoryFiles::Remove(const std::string& name) {
  const std::string path = Path(name);
  if (folders.count(path) || others.count(path)) return false;
  // Removing a name not held still succeeds, and a disk file of that path becomes visible again.
  files.erase(path);
  return true;
}

bool MemoryFiles::MakeFolder(const std::string& name) {
  const std::string path = Path(name);
  if (files.count(path) || others.count(path)) return false;
  folders.insert(path);
  return true;
}

PathInfo MemoryFiles::Describe(const std::string& name) {
  const std::string path = Path(name);
  PathInfo info;
  info.readOnly = readOnly.count(path) > 0;
  auto it = files.find(path);
  if (it != files.end()) {
    info.kind = PathKind::Regular;
    info.size = it->second.size();
  } else if (folders.count(path)) {
    info.kind = PathKind::Directory;
  } else if (others.count(path)) {
    info.kind = PathKind::Other;
  } else if (FromDisk(diskBelow, path)) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // Nothing found leaves `info` with its default kind.
    if (ec || !std::filesystem::exists(status)) return info;
    info.kind = std::filesystem::is_regular_file(status) ? PathKind::Regular
                : std::filesystem::is_directory(status)  ? PathKind::Directory
                                                         : PathKind::Other;
    if (info.kind == PathKind::Regular) info.size = std::filesystem::file_size(path, ec);
  }
  return info;
}

}  // namespace headless
}  // namespace platform

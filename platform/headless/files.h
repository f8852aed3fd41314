// Files of the headless platform: held in memory, so a run never changes a folder on disk.
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/files.h"

namespace platform {
namespace headless {

class MemoryFiles : public FileStore {
 public:
  // Contents by full path; relative names are taken in `folder`.
  std::map<std::string, std::string> files;
  std::set<std::string> folders, others;  // what stands in a file's place instead
  std::set<std::string> readOnly;
  std::string folder = "/headless";
  // Absolute paths held nowhere here are read from the disk (the game's pictures and tunes),
  // never written there.
  bool diskBelow = true;
  // When set, every replace fails with this reason (a full disk, say).
  std::string refuseWrites;

  std::string Path(const std::string& name) const;
  // The contents of a file held here, "" when none is.
  std::string Contents(const std::string& name) const;
  void Put(const std::string& name, const std::string& bytes) { files[Path(name)] = bytes; }

  bool Read(const std::string& name, std::size_t limit, std::string& bytes, bool& whole) override;
  bool Replace(const std::string& name, const std::string& data, std::string& replaced,
               std::string& error) override;
  bool Remove(const std::string& name) override;
  bool MakeFolder(const std::string& name) override;
  PathInfo Describe(const std::string& name) override;
  std::string FullPath(const std::string& name) override { return Path(name); }
};

}  // namespace headless
}  // namespace platform

// The page's storage for the game's files: each file replaced in the page's memory is handed at
// once to page.js, which keeps it in localStorage (its key, encoding and version stamp in one
// place there) for the page to put back in /save/ at the next start. A tab can close at any
// moment, so nothing waits for the close.
#include <emscripten.h>

#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/web/backend.h"

// The page reads the file back from the program's file system; a refusal is its note.
EM_JS(void, mk_store_file, (const char* path), { Mk.storeFile(UTF8ToString(path)); });

EM_JS(void, mk_drop_from_storage, (const char* name), { Mk.dropFile(UTF8ToString(name)); });

namespace platform {
namespace web {

namespace {

class PageFiles : public FileStore {
 public:
  explicit PageFiles(const std::string& folder) : memory_(CreatePosixFiles(folder)) {}

  bool Read(const std::string& path, std::size_t limit, std::string& bytes, bool& whole) override {
    return memory_->Read(path, limit, bytes, whole);
  }
  bool Replace(const std::string& path, const std::string& data, std::string& replaced,
               std::string& error) override {
    if (!memory_->Replace(path, data, replaced, error)) return false;
    mk_store_file(replaced.c_str());
    return true;
  }
  bool Remove(const std::string& path) override {
    if (!memory_->Remove(path)) return false;
    const std::string full = memory_->FullPath(path);
    mk_drop_from_storage(full.substr(full.find_last_of('/') + 1).c_str());
    return true;
  }
  bool MakeFolder(const std::string& path) override { return memory_->MakeFolder(path); }
  PathInfo Describe(const std::string& path) override { return memory_->Describe(path); }
  std::string FullPath(const std::string& path) override { return memory_->FullPath(path); }

 private:
  std::unique_ptr<FileStore> memory_;
};

}  // namespace

std::unique_ptr<FileStore> CreatePageFiles(const std::string& folder) {
  return std::make_unique<PageFiles>(folder);
}

}  // namespace web
}  // namespace platform

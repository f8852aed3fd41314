// The page's storage for the game's files: each file replaced is kept at once under
// "mikiwame:<name>" in localStorage, base64 of its bytes, for the page to put back in /save/
// at the next start. A tab can close at any moment, so nothing waits for the close.
#include <emscripten.h>

#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/web/backend.h"

// One error box for the first failure (storage full or refused); the game goes on.
EM_JS(void, mk_keep_in_storage, (const char* name, const unsigned char* data, int size), {
  let s = "";
  for (let i = 0; i < size; ++i) s += String.fromCharCode(HEAPU8[data + i]);
  try {
    localStorage.setItem("mikiwame:" + UTF8ToString(name), btoa(s));
  } catch (e) {
    if (!Module.mkStoreFailed) Mk.showError("見極王", "記録を保存できません (" + e.message + ")");
    Module.mkStoreFailed = true;
  }
});

EM_JS(void, mk_drop_from_storage, (const char* name), {
  try {
    localStorage.removeItem("mikiwame:" + UTF8ToString(name));
  } catch (e) {
  }
});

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
    const std::string name = replaced.substr(replaced.find_last_of('/') + 1);
    mk_keep_in_storage(name.c_str(), reinterpret_cast<const unsigned char*>(data.data()),
                       static_cast<int>(data.size()));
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

// The settings-and-ranking file "pekoto.dat": 29 CR LF lines of code page 932 bytes in the
// working directory, read at start-up, written whenever the table changes and at close.
#include <string>

#include "app/Unit1.h"
#include "display/DisplayMode.h"
#include "game_facts.h"
#include "menus/data_table.h"
#include "platform/files.h"
#include "platform/messages.h"

using namespace platform;

namespace {

const char kFileName[] = "pekoto.dat";
const char kDamagedName[] = "pekoto.dat.damaged";
const char* const kBeforeResetName = facts::kTableBeforeReset;
// The table is a few hundred bytes; a file far larger is not one.
constexpr std::size_t kTableLimit = 1 << 20;
// The unreadable file kept aside is the player's, whatever it holds, up to this size.
constexpr std::size_t kKeepLimit = 64u << 20;

// The file's bytes up to a NUL byte, which ends the text. False when it cannot be read, or
// when no NUL ends it within the limit and it goes on past it.
bool LoadBytes(const char* path, std::string& bytes) {
  bool whole = false;
  if (!Files().Read(path, kTableLimit, bytes, whole)) return false;
  const std::size_t nul = bytes.find('\0');
  if (nul != std::string::npos) {
    bytes.resize(nul);
    return true;
  }
  return whole;
}

// The file as the player would look for it: its full path when the folder is known.
std::string Describe(const std::string& path) {
  return Files().FullPath(path);
}

struct SaveFailure : Exception {
  SaveFailure(const std::string& target, const std::string& why)
      : Exception("Cannot save the ranking and settings to \"" + Describe(target) + "\": " + why,
                  messages::CannotSave(Describe(target))),
        cause(why) {}
  std::string cause;
};

[[noreturn]] void Fail(const std::string& target, const std::string& cause) {
  throw SaveFailure(target, cause);
}

// Replaces `target` with `data` without ever leaving it half written.
void ReplaceFile(const std::string& target, const std::string& data) {
  std::string replaced, error;
  if (!Files().Replace(target, data, replaced, error)) Fail(replaced, error);
}

}  // namespace

void TForm1::ReadDataFile() {
  std::string bytes;
  DataTable table;
  if (!LoadBytes(kFileName, bytes) || !ParseDataTable(bytes, table)) {
    const PathInfo info = Files().Describe(kFileName);
    dataFileDamaged = info.kind == PathKind::Regular && info.size > 0;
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

std::string TForm1::DataFileText() const {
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
  return FormatDataTable(table);
}

void TForm1::KeepTableBeforeReset() {
  // A second reset replaces nothing: the copy of the first stays.
  if (!dataFileRead || ranking.IsDefault()) return;
  std::string replaced, error;
  if (!Files().Replace(kBeforeResetName, DataFileText(), replaced, error)) {
    throw Exception(
        "Cannot keep the ranking before the reset as \"" + Describe(replaced) + "\": " + error,
        messages::BeforeResetNotKept(Describe(replaced)));
  }
}

void TForm1::WriteDataFile() {
  // A start-up that failed before the file was read has nothing to say about it.
  if (!dataFileRead) return;
  const std::string data = DataFileText();
  // The defaults replace a file that did not read; its bytes stay beside it for the player.
  // That copy is a courtesy: when it fails, the table is still saved and both are reported.
  std::string keptAside, keptAsideForPlayer;
  if (dataFileDamaged) {
    dataFileDamaged = false;
    std::string old;
    bool whole = false;
    const bool read = Files().Read(kFileName, kKeepLimit, old, whole);
    std::string cause = !read         ? "it can no longer be read"
                        : !whole      ? "it is larger than 64 MiB"
                        : old.empty() ? "it is empty now"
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
      keptAsideForPlayer = messages::DamagedNotKept(Describe(kFileName), Describe(kDamagedName));
    }
  }
  try {
    ReplaceFile(kFileName, data);
  } catch (const Exception& e) {
    if (keptAside.empty()) throw;
    throw Exception(keptAside + "\n" + e.what(), keptAsideForPlayer + "\n" + e.player());
  }
  if (!keptAside.empty()) {
    throw Exception(keptAside + "\nThe ranking and settings were saved in its place.",
                    keptAsideForPlayer + "\n" + messages::kSavedInItsPlace);
  }
}

// Start-up and shutdown of the main form.
#include <memory>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "display/DisplayMode.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/system.h"

using namespace platform;

namespace {

bool FileExists(FileStore& files, const std::string& path) {
  return files.Describe(path).kind == PathKind::Regular;
}

// The pictures and tunes lie beside the program in a build tree, and in share/mikiwame
// beside the program's bin folder once installed.
std::string DataFolderBeside(const std::string& programDir) {
  std::string parent = programDir.substr(0, programDir.size() - 1);
  parent = parent.substr(0, parent.find_last_of('/') + 1);
  return parent + "share/mikiwame/";
}

struct DataFolders {
  std::string base;   // where the pictures and tunes are read
  std::string other;  // the other place looked in, named when a picture is missing
};

DataFolders DataFoldersOf(FileStore& files, const std::string& exe) {
  std::string programDir = exe.substr(0, exe.find_last_of('/') + 1);
  std::string installed = DataFolderBeside(programDir);
  if (!FileExists(files, programDir + "mttlback.lc") &&
      FileExists(files, installed + "mttlback.lc")) {
    return {installed, programDir};
  }
  return {programDir, installed};
}

void LoadPicture(TBitmap& bitmap, const AnsiString& dir, const char* name,
                 const std::string& otherPlace) {
  try {
    bitmap.LoadFromFile(dir + name);
  } catch (const EFOpenError& e) {
    if (FileExists(Files(), dir + name) || otherPlace.empty()) throw;
    throw EFOpenError(std::string(e.what()) + "\nLooked in " + dir + " and in " + otherPlace,
                      e.player() + "\n" + messages::LookedIn(dir, otherPlace));
  }
}

}  // namespace

void TForm1::FormCreate(TObject*) {
  const DataFolders folders = DataFoldersOf(Files(), Application->ExeName());
  baseDir = folders.base;
  const std::string& otherPlace = folders.other;

  RandSeed(static_cast<std::uint32_t>(CalendarSeconds()));

  constexpr int W = geometry::kPictureWidth, H = geometry::kPictureHeight;
  struct Size {
    std::unique_ptr<TBitmap>& bitmap;
    int w, h;
  };
  const Size sizes[] = {{backBuffer, W, H},
                        {snapshot, W, H},
                        {doorComposite, W, H},
                        {doorImage, W, H},
                        {bgTile, BackgroundScroll::kTileWidth, BackgroundScroll::kTileHeight},
                        {doorLabel, 311, 173},
                        {overImage, W, H},
                        {clearImage, W, H}};
  for (const Size& s : sizes) s.bitmap = std::make_unique<TBitmap>();
  for (const Size& s : sizes) s.bitmap->SetWidth(s.w);
  for (const Size& s : sizes) s.bitmap->SetHeight(s.h);

  try {
    // Each is checked here, before the window shows; their pixels are decoded once the first
    // frame wants one.
    LoadPicture(*bgTile, baseDir, "mttlback.lc", otherPlace);
    LoadPicture(*doorImage, baseDir, "ld.lc", otherPlace);
    LoadPicture(*overImage, baseDir, "over.lc", otherPlace);
    LoadPicture(*clearImage, baseDir, "clr.lc", otherPlace);
  } catch (...) {
    // Without its pictures the game cannot run: end once the error has been shown. The
    // ranking was never read, so nothing may be written over the stored file.
    Application->Terminate();
    throw;
  }

  Edit1.Top = 200;
  Edit1.Left = 50;

  bg.Start(GetTickCount());
  play.difficulty = 0;
  scene = Scene::Title;

  ReadDataFile();

  Image1.SetBounds(0, 0, geometry::kPictureWidth, geometry::kPictureHeight);

  Application->OnIdle = [this](TObject* sender, bool& done) { AppIdle(sender, done); };
}

void TForm1::FormClose(TObject*, TCloseAction&) {
  // A failed save is reported, and the close still restores the display and ends.
  Application->Guarded([this] { WriteDataFile(); });
  if (fullScreen == 1) RestoreDisplayMode();
}

void TForm1::FormDestroy(TObject*) {
  for (std::unique_ptr<TBitmap>* b : {&backBuffer, &snapshot, &doorComposite, &doorImage, &bgTile,
                                      &doorLabel, &overImage, &clearImage}) {
    b->reset();
  }
}

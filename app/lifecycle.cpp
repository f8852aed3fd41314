// Start-up and shutdown of the main form.
#include <memory>

#include "app/Unit1.h"
#include "display/DisplayMode.h"
#include "platform/files.h"
#include "platform/system.h"

using namespace platform;

namespace {

bool FileExists(const std::string& path) {
  return Files().Describe(path).kind == PathKind::Regular;
}

// The pictures and tunes lie beside the program in a build tree, and in share/mikiwame
// beside the program's bin folder once installed.
std::string DataFolderBeside(const std::string& programDir) {
  std::string parent = programDir.substr(0, programDir.size() - 1);
  parent = parent.substr(0, parent.find_last_of('/') + 1);
  return parent + "share/mikiwame/";
}

void LoadPicture(TBitmap& bitmap, const AnsiString& dir, const char* name,
                 const std::string& otherPlace) {
  try {
    bitmap.LoadFromFile(dir + name);
  } catch (const EFOpenError& e) {
    if (FileExists(dir + name) || otherPlace.empty()) throw;
    throw EFOpenError(std::string(e.what()) + "\nLooked in " + dir + " and in " + otherPlace);
  }
}

}  // namespace

void TForm1::FormCreate(TObject*) {
  std::string exe = Application->ExeName();
  std::string programDir = exe.substr(0, exe.find_last_of('/') + 1);
  std::string installed = DataFolderBeside(programDir);
  baseDir = programDir;
  std::string otherPlace = installed;
  if (!FileExists(programDir + "mttlback.lc") && FileExists(installed + "mttlback.lc")) {
    baseDir = installed;
    otherPlace = programDir;
  }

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
    // Read side by side, as they hold back the window; of several missing, the first in this
    // order is the one reported.
    RunTogether({[&] { LoadPicture(*bgTile, baseDir, "mttlback.lc", otherPlace); },
                 [&] { LoadPicture(*doorImage, baseDir, "ld.lc", otherPlace); },
                 [&] { LoadPicture(*overImage, baseDir, "over.lc", otherPlace); },
                 [&] { LoadPicture(*clearImage, baseDir, "clr.lc", otherPlace); }});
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

// Draws the game's pictures and icon from code, so builds need no image files.
//   make_pictures OUTDIR                 the six .lc bitmaps
//   make_pictures --icon-source OUT.cpp  the window icon compiled into the program
//   make_pictures --icon-png SIZE OUT.png  a desktop icon
//   make_pictures --screenshot doors|over|clear OUT.png  a full-screen picture of the game as a
//                                        PNG, for the software centres' screenshots
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pictures_art.h"
#include "pictures_files.h"

namespace {

using namespace pictures;

constexpr int kIconSize = 64;

// Returns 1 so callers can write "return Fail(...)" and have it become the exit status; main keeps
// 2 for wrong usage.
int Fail(const std::string& what) {
  std::fprintf(stderr, "make_pictures: %s\n", what.c_str());
  return 1;
}

// On false, *error holds the full message for Fail; on true it is left as it was.
bool Save(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  std::error_code ec;
  // A bare file name such as out.png has an empty parent path, so there is no folder to make and
  // ec stays clear.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  if (ec) {
    *error = "cannot create folder " + parent.string() + ": " + ec.message();
    return false;
  }
  if (WriteFile(path, bytes)) return true;
  *error = "cannot write " + path + ": " + std::strerror(errno);
  return false;
}

// All six pictures are drawn before the first is written, so a font failure leaves no partial set.
// A failed write part way through leaves the earlier files in place.
int WritePictures(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return Fail("cannot create folder " + dir + ": " + ec.message());
  Fonts fonts;
  std::string error;
  if (!fonts.Open(&error)) return Fail(error);

  // Painted once and used three times: as ld.lc itself and as the background both plaques copy.
  // Plaque reads 311 x 173 pixels from (159, 285), ending at (470, 458), which fits inside 640 x
  // 480.
  const Image doors = Doors();
  struct Picture {
    const char* name;
    Image image;
    int w, h;
  };
  std::vector<Picture> pictures;
  pictures.push_back({"mttlback.lc", TitleTile(), 128, 96});
  pictures.push_back({"ld.lc", doors, 640, 480});
  pictures.push_back({"over.lc", GameOver(fonts), 640, 480});
  pictures.push_back({"clr.lc", AllClear(fonts), 640, 480});
  pictures.push_back({"nl.lc", Plaque(fonts, doors, "鬼凡", PlaqueStyle::kGold), 311, 173});
  pictures.push_back({"df.lc", Plaque(fonts, doors, "鬼畜", PlaqueStyle::kCrimson), 311, 173});
  // The drawing calls return only images, so font trouble has to be asked for after the last of
  // them and before anything is saved.
  if (!fonts.error().empty()) return Fail(fonts.error());

  for (const Picture& p : pictures) {
    // The encoder is given the table's size but the bytes follow the image's own, so the two must
    // agree.
    if (p.image.w != p.w || p.image.h != p.h)
      return Fail(std::string(p.name) + " has the wrong size");
    std::string path = (std::filesystem::path(dir) / p.name).string();
    if (!Save(path, EncodeBmp24(p.w, p.h, ToRgb8(p.image)), &error)) return Fail(error);
  }
  return 0;
}

int WriteIconSource(const std::string& path) {
  Fonts fonts;
  std::string error;
  if (!fonts.Open(&error)) return Fail(error);
  std::vector<uint8_t> rgba = Icon(fonts, kIconSize);
  if (!fonts.error().empty()) return Fail(fonts.error());
  std::string text = IconSource(kIconSize, kIconSize, rgba);
  if (!Save(path, std::vector<uint8_t>(text.begin(), text.end()), &error)) return Fail(error);
  return 0;
}

int WriteIconPng(const std::string& size_text, const std::string& path) {
  const int sizes[] = {16, 32, 48, 64, 128, 256};
  int size = 0;
  // Sizes are compared as text, so "048" or "48px" matches nothing and size stays 0, which marks a
  // refusal below.
  for (int s : sizes)
    if (size_text == std::to_string(s)) size = s;
  if (size == 0) return Fail("icon size must be 16, 32, 48, 64, 128 or 256, not " + size_text);
  Fonts fonts;
  std::string error;
  if (!fonts.Open(&error)) return Fail(error);
  std::vector<uint8_t> rgba = Icon(fonts, size);
  if (!fonts.error().empty()) return Fail(fonts.error());
  if (!Save(path, EncodePng(size, size, rgba), &error)) return Fail(error);
  return 0;
}

// The very pixels the game shows for that picture (its .lc file), as a PNG.
int WriteScreenshot(const std::string& name, const std::string& path) {
  Fonts fonts;
  std::string error;
  if (!fonts.Open(&error)) return Fail(error);
  Image image;
  if (name == "doors") {
    image = Doors();
  } else if (name == "over") {
    image = GameOver(fonts);
  } else if (name == "clear") {
    image = AllClear(fonts);
  } else {
    return Fail("screenshot must be doors, over or clear, not " + name);
  }
  if (!fonts.error().empty()) return Fail(fonts.error());
  // ToRgb8 takes its dither from the pixel position alone, so a second run rounds each pixel just
  // as it did for the .lc file.
  const std::vector<uint8_t> rgb = ToRgb8(image);
  std::vector<uint8_t> rgba;
  rgba.reserve(rgb.size() / 3 * 4);
  // Testing i + 2 keeps all three reads in range and also copes with an empty image, where size()
  // - 2 would wrap around.
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
  }
  if (!Save(path, EncodePng(image.w, image.h, rgba), &error)) return Fail(error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // rfind with position 0 tests only the start of the string: a lone "--icon-png" falls through to
  // the usage text instead of becoming a folder name, while "my--dir" is accepted.
  if (args.size() == 1 && args[0].rfind("--", 0) != 0) return WritePictures(args[0]);
  if (args.size() == 2 && args[0] == "--icon-source") return WriteIconSource(args[1]);
  if (args.size() == 3 && args[0] == "--icon-png") return WriteIconPng(args[1], args[2]);
  if (args.size() == 3 && args[0] == "--screenshot") return WriteScreenshot(args[1], args[2]);
  std::fprintf(stderr,
               "usage: make_pictures OUTDIR\n"
               "       make_pictures --icon-source OUT.cpp\n"
               "       make_pictures --icon-png SIZE OUT.png\n"
               "       make_pictures --screenshot doors|over|clear OUT.png\n");
  return 2;
}

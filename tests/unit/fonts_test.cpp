// Finding the two Japanese faces: the package's files as they stand, else through fontconfig,
// where a stand-in face of another family counts as missing.
#include "platform/fonts.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// Makes a configuration holding only the given font files current while it lives.
class OnlyFonts {
 public:
  explicit OnlyFonts(std::initializer_list<std::string> files) {
    FcInit();
    old_ = FcConfigReference(nullptr);
    FcConfig* config = FcConfigCreate();
    for (const std::string& f : files) {
      FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(f.c_str()));
    }
    FcConfigSetCurrent(config);
    FcConfigDestroy(config);  // the current configuration keeps its own reference
  }
  ~OnlyFonts() {
    FcConfigSetCurrent(old_);
    FcConfigDestroy(old_);
  }

 private:
  FcConfig* old_ = nullptr;
};

std::string FileOf(const char* family) {
  FcInit();
  std::string path;
  FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult r;
  if (FcPattern* m = FcFontMatch(nullptr, p, &r)) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch)
      path = reinterpret_cast<const char*>(file);
    FcPatternDestroy(m);
  }
  FcPatternDestroy(p);
  return path;
}

// Points the engine's first look at a folder while it lives.
class PackagedFolder {
 public:
  explicit PackagedFolder(const std::string& folder) { platform::SetPackagedFaceFolder(folder); }
  ~PackagedFolder() {
    platform::SetPackagedFaceFolder("/usr/share/fonts/opentype/ipafont-gothic/");
  }
};

TEST(Faces, OnlyTheNamedFamiliesWillDoAndAMissingOneIsNamedWithItsPackage) {
  const std::string gothic = FileOf("IPAPGothic"), fixed = FileOf("IPAGothic");
  const std::string other = FileOf("DejaVu Sans");
  ASSERT_NE(gothic.find("ipag"), std::string::npos) << gothic;
  EXPECT_NO_THROW(platform::TtfFonts().CheckFaces());
  struct Case {
    std::string packaged;                      // the folder looked in first
    std::initializer_list<std::string> files;  // what fontconfig knows of
    const char* missing;                       // nullptr when both are there
  };
  const std::string none = ::testing::TempDir() + "mk_no_faces/";
  const std::string installed = gothic.substr(0, gothic.find_last_of('/') + 1);
  const Case cases[] = {
      {none, {gothic, fixed}, nullptr},
      {none, {other}, "IPAPGothic"},
      {none, {gothic, other}, "IPAGothic"},
      {none, {}, "IPAPGothic"},
      {installed, {}, nullptr},  // the package's files need no fontconfig
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packaged + " " + (c.missing ? c.missing : "both there"));
    if (c.missing && c.files.size() > 0 && other.find("ipa") != std::string::npos) {
      GTEST_SKIP() << "no face of another family is installed";
    }
    PackagedFolder first(c.packaged);
    OnlyFonts only(c.files);
    try {
      platform::TtfFonts().CheckFaces();
      EXPECT_EQ(c.missing, nullptr);
    } catch (const platform::Exception& e) {
      ASSERT_NE(c.missing, nullptr) << e.what();
      std::string what = e.what();
      EXPECT_NE(what.find(std::string("\"") + c.missing + "\""), std::string::npos) << what;
      EXPECT_NE(what.find("fonts-ipafont-gothic"), std::string::npos) << what;
    }
  }
}

}  // namespace

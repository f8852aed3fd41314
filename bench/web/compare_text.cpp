// How close the browser's text comes to the desktop's: renders the game's texts with both font
// engines (stb_truetype, SDL_ttf) and prints line heights, widths and pixel differences.
// With a folder as argument it also leaves the desktop's renders there (N.pgm, and samples.tsv
// naming each), for bench/canvas_text.js to set the browser's canvas text against them.
// Built beside a desktop build in build/:
//   g++ -std=c++17 -O1 -I. bench/web/compare_text.cpp platform/stb/fonts.cpp \
//     build/libmikiwame_platform_sdl.a build/libmikiwame_posix_files.a build/libmikiwame_platform.a \
//     $(pkg-config --cflags --libs sdl2 SDL2_ttf fontconfig SDL2_mixer x11) -o compare_text
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/fonts.h"

using namespace platform;

int main(int argc, char** argv) {
  const std::string dump = argc > 1 ? std::string(argv[1]) + "/" : "";
  std::ofstream list;
  if (!dump.empty()) list.open(dump + "samples.tsv");
  int index = 0;
  FontEngine& desktop = TtfFonts();
  auto web = CreateStbFonts("/usr/share/fonts/opentype/ipafont-gothic/");
  struct Sample {
    int pixels;
    bool fixed;
    const char* text;
  };
  const Sample samples[] = {
      {120, false, "見極王"},          {27, false, "鬼簡"},
      {27, false, "ランキング初期化"}, {60, false, "ランキング「鬼簡」"},
      {27, false, "Name Score Stage"}, {27, false, "0001500 15"},
      {21, false, "残り時間 30 秒"},   {24, false, "猫描錨苗"},
      {21, true, "tester 山田"},       {24, false, "ウィンドウ フル あり なし"}};
  long diffSum = 0, pixels = 0, bad = 0, ink = 0;
  int widthOff = 0, heightOff = 0;
  for (const Sample& s : samples) {
    int wd = desktop.TextWidth(s.fixed, s.pixels, s.text);
    int ww = web->TextWidth(s.fixed, s.pixels, s.text);
    int hd = desktop.LineHeight(s.fixed, s.pixels), hw = web->LineHeight(s.fixed, s.pixels);
    widthOff += std::abs(wd - ww);
    heightOff += std::abs(hd - hw);
    TBitmap a, b;
    a.SetWidth(wd + 8);
    a.SetHeight(hd + 8);
    b.SetWidth(wd + 8);
    b.SetHeight(hd + 8);
    for (TBitmap* m : {&a, &b}) {
      m->Canvas().Brush.Color = clBlack;
      m->Canvas().FillRect({0, 0, wd + 8, hd + 8});
    }
    desktop.Draw(a, 4, 4, s.fixed, s.pixels, clWhite, s.text);
    web->Draw(b, 4, 4, s.fixed, s.pixels, clWhite, s.text);
    if (!dump.empty()) {
      std::ofstream pgm(dump + std::to_string(index) + ".pgm", std::ios::binary);
      pgm << "P5\n" << a.Width() << " " << a.Height() << "\n255\n";
      for (int i = 0; i < a.Width() * a.Height(); ++i)
        pgm.put(static_cast<char>(a.Pixels()[i] & 0xFF));
      list << index << "\t" << s.pixels << "\t" << (s.fixed ? 1 : 0) << "\t" << wd << "\t" << s.text
           << "\n";
    }
    ++index;
    long sampleDiff = 0, sampleInk = 0;
    for (int i = 0; i < a.Width() * a.Height(); ++i) {
      int pa = a.Pixels()[i] & 0xFF, pb = b.Pixels()[i] & 0xFF;
      int d = std::abs(pa - pb);
      sampleDiff += d;
      if (pa > 0 || pb > 0) ++sampleInk;
      if ((pa > 0 || pb > 0) && d > 64) ++bad;
    }
    diffSum += sampleDiff;
    pixels += a.Width() * a.Height();
    ink += sampleInk;
    std::printf("%3dpx %-28s width %4d/%4d height %3d/%3d mean diff on ink %.1f\n", s.pixels,
                s.text, wd, ww, hd, hw, sampleInk ? double(sampleDiff) / sampleInk : 0.0);
  }
  std::printf(
      "all: widths off by %d px in total, heights by %d; mean |diff| on ink %.1f of 255; "
      "%.1f%% of ink pixels differ by more than 64\n",
      widthOff, heightOff, double(diffSum) / ink, 100.0 * bad / ink);
  return 0;
}

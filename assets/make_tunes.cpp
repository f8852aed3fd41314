// make_tunes OUTDIR: writes mus01.ppr to mus04.ppr, the Standard MIDI files played beside the
// program.
#include <iostream>
#include <string>

#include "assets/tunes_songs.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_tunes OUTDIR\n";
    return 2;
  }
  std::string error;
  if (!tunes::WriteTunes(argv[1], &error)) {
    std::cerr << "make_tunes: " << error << "\n";
    return 1;
  }
  return 0;
}

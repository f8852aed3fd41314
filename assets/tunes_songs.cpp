/*
 * Gathers the four composed tunes under their file names and writes them into a directory,
 * stopping at the first that fails.
 */
#include "assets/tunes_songs.h"

#include <fstream>

namespace tunes {

std::vector<TuneFile> ComposeAll() {
  return {{"mus01.ppr", ComposeMus01()},
          {"mus02.ppr", ComposeMus02()},
          {"mus03.ppr", ComposeMus03()},
          {"mus04.ppr", ComposeMus04()}};
}

bool WriteTunes(const std::string& dir, std::string* error) {
  for (const TuneFile& t : ComposeAll()) {
    const std::string path = dir + "/" + t.name;
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(t.bytes.data()),
            static_cast<std::streamsize>(t.bytes.size()));
    // Closing flushes what is still buffered, so the test below also catches a write that fails
    // only now, as well as a failed open.
    f.close();
    if (!f) {
      if (error) *error = "cannot write " + path;
      return false;
    }
  }
  return true;
}

}  // namespace tunes

// The four tunes beside the program: one per difficulty, rising in tension, and the all-clear
// fanfare.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tunes {

struct TuneFile {
  std::string name;                 // "mus01.ppr" ...
  std::vector<std::uint8_t> bytes;  // a Standard MIDI File
};

std::vector<std::uint8_t> ComposeMus01();  // 鬼簡: light and playful, D major, yo scale
std::vector<std::uint8_t> ComposeMus02();  // 鬼凡: driving, A minor
std::vector<std::uint8_t> ComposeMus03();  // 鬼畜: fast and dark, E in-scale
std::vector<std::uint8_t> ComposeMus04();  // all clear: a short fanfare

std::vector<TuneFile> ComposeAll();

// Writes every tune into `dir`; on failure returns false with the path in `error`.
bool WriteTunes(const std::string& dir, std::string* error);

}  // namespace tunes

// make_effects OUT.cpp         writes the C++ source that embeds the three effects
// make_effects --wav-dir DIR   writes DOCK.wav, SEIKAI.wav and HAZURE.wav, for listening
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "resources/effects_synth.h"

namespace {

// One check after close covers a failed open, write or flush, since the stream keeps its error
// state. Binary mode stops newline translation from altering the WAV bytes.
bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  f.close();
  if (!f) std::cerr << "make_effects: cannot write " << path << "\n";
  return static_cast<bool>(f);
}

// "SEIKAI" -> "kSeikai"
std::string ArrayName(const std::string& name) {
  std::string s = "k";
  // std::tolower is undefined for negative values other than EOF, so each char goes through
  // unsigned char first.
  for (std::size_t i = 0; i < name.size(); ++i)
    s += static_cast<char>(i == 0 ? name[i] : std::tolower(static_cast<unsigned char>(name[i])));
  return s;
}

std::string Source(const std::vector<effects::Effect>& list) {
  std::ostringstream s;
  // The emitted include matters: embedded.h declares kEffects and kEffectCount extern, and without
  // that a const at namespace scope would be private to the generated file. The arrays come before
  // the table because it takes their address and sizeof.
  s << "// Written by make_effects from resources/effects_synth.cpp; edit that instead.\n"
       "#include \"resources/embedded.h\"\n\nnamespace resources {\nnamespace {\n";
  for (const effects::Effect& e : list) {
    s << "\nconst unsigned char " << ArrayName(e.name) << "[" << e.wave.size() << "] = {";
    for (std::size_t i = 0; i < e.wave.size(); ++i) {
      if (i % 16 == 0) s << "\n   ";
      char hex[8];
      // A byte of 10 becomes " 0x0a,", six characters plus the terminator, so the buffer of 8
      // holds it.
      std::snprintf(hex, sizeof hex, " 0x%02x,", e.wave[i]);
      s << hex;
    }
    s << "\n};\n";
  }
  s << "\n}  // namespace\n\nconst EmbeddedFile kEffects[] = {\n";
  for (const effects::Effect& e : list)
    s << "    {\"WAVE\", \"" << e.name << "\", " << ArrayName(e.name) << ", sizeof "
      << ArrayName(e.name) << "},\n";
  s << "};\nconst std::size_t kEffectCount = " << list.size() << ";\n\n}  // namespace resources\n";
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<effects::Effect> list = effects::MakeEffects();
  if (argc == 3 && std::string(argv[1]) == "--wav-dir") {
    for (const effects::Effect& e : list) {
      const std::string bytes(e.wave.begin(), e.wave.end());
      if (!WriteFile(std::string(argv[2]) + "/" + e.name + ".wav", bytes)) return 1;
    }
    return 0;
  }
  // Exit status 2 means wrong usage, 1 a failed write.
  if (argc != 2) {
    std::cerr << "usage: make_effects OUT.cpp | make_effects --wav-dir DIR\n";
    return 2;
  }
  return WriteFile(argv[1], Source(list)) ? 0 : 1;
}

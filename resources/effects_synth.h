// Synthesis of the three WAVE effects built into the program. Everything here is computed from
// fixed formulas and a fixed-seed noise source, so each build yields the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace effects {

struct WaveFormat {
  int channels;
  int sampleRate;
  int bitsPerSample;  // 8 (unsigned) or 16 (signed)
  std::size_t dataBytes;
};

struct Effect {
  std::string name;
  WaveFormat format;
  std::vector<std::uint8_t> wave;  // a whole RIFF WAVE file
};

// The formats the game's pauses were timed against.
inline constexpr WaveFormat kDockFormat{1, 22050, 16, 22050};
inline constexpr WaveFormat kSeikaiFormat{1, 11025, 8, 12674};
inline constexpr WaveFormat kHazureFormat{1, 11025, 8, 11000};

// Sample values in [-1, 1], one per frame; the count follows from the format.
std::vector<double> SynthDock();
std::vector<double> SynthSeikai();
std::vector<double> SynthHazure();

// A RIFF WAVE file with a 44-byte header; samples are quantised to the format (8-bit with a
// small dither that fades with the signal, so silence stays exactly silent).
std::vector<std::uint8_t> EncodeWave(const WaveFormat& format, const std::vector<double>& samples);

// "DOCK", "SEIKAI", "HAZURE", in that order.
std::vector<Effect> MakeEffects();

}  // namespace effects

// The three effects built into the program: plain RIFF WAVE files in the exact formats the game
// was timed against, audible, without clipping or clicks, and the same bytes on every build.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "resources/embedded.h"

namespace {

namespace fs = std::filesystem;

// One row per effect; dataBytes counts sample data only, without the header. SEIKAI's 12674
// one-byte samples at 11025 a second last about 1.149 s, and DOCK's 22050 bytes are 11025 two-byte
// samples, half a second.
struct Expected {
  const char* name;
  int channels, rate, bits;
  std::uint32_t dataBytes;
};
// Row order matters: the first test compares these names with the embedded table index by index.
const Expected kTable[] = {
    {"DOCK", 1, 22050, 16, 22050},
    {"SEIKAI", 1, 11025, 8, 12674},
    {"HAZURE", 1, 11025, 8, 11000},
};

// Little-endian: bytes 22 56 00 00 (hex) give 0x5622, or 22050. The top byte is cast before its
// shift because it would otherwise be promoted to signed int, which a value of 0x80 or more would
// overflow.
std::uint32_t U32(const unsigned char* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
int U16(const unsigned char* p) {
  return p[0] | p[1] << 8;
}

// Returns a pointer into the embedded table, or null for an unknown name, so callers assert on it
// before use.
const resources::EmbeddedFile* Find(const char* name) {
  for (std::size_t i = 0; i < resources::kEffectCount; ++i)
    if (std::strcmp(resources::kEffects[i].name, name) == 0) return &resources::kEffects[i];
  return nullptr;
}

// Samples scaled to [-1, 1]; 8-bit data is unsigned around 128, 16-bit signed little-endian.
std::vector<double> Samples(const unsigned char* data, std::uint32_t bytes, int bits) {
  std::vector<double> s;
  if (bits == 8) {
    for (std::uint32_t i = 0; i < bytes; ++i) s.push_back((data[i] - 128) / 128.0);
  } else {
    // Stops before a trailing odd byte. The cast restores the sign: U16 gives 32768 for bytes 00
    // 80, which becomes -32768 and scales to -1.
    for (std::uint32_t i = 0; i + 1 < bytes; i += 2)
      s.push_back(static_cast<std::int16_t>(U16(data + i)) / 32768.0);
  }
  return s;
}

TEST(EffectsTest, TheThreeWaveResourcesInOrder) {
  // Must be fatal, since the loop below indexes both tables up to 3.
  ASSERT_EQ(resources::kEffectCount, 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_STREQ(resources::kEffects[i].type, "WAVE");
    EXPECT_STREQ(resources::kEffects[i].name, kTable[i].name);
  }
}

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Expected; without it a parameter is printed as raw bytes.
void PrintTo(const Expected& e, std::ostream* os) {
  *os << e.name;
}

class EffectTest : public testing::TestWithParam<Expected> {};

TEST_P(EffectTest, IsAPlainPcmWaveOfTheExactFormat) {
  const Expected& want = GetParam();
  const resources::EmbeddedFile* e = Find(want.name);
  ASSERT_NE(e, nullptr);
  // Fatal, so that the reads at fixed header offsets below stay inside the data.
  ASSERT_EQ(e->size, 44u + want.dataBytes) << "a 44-byte header and the data, nothing else";
  const unsigned char* p = e->data;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 4), "RIFF");
  // The RIFF size leaves out its own tag and size field: 22094 - 8 = 22086 for DOCK.
  EXPECT_EQ(U32(p + 4), e->size - 8);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 8), 4), "WAVE");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 12), 4), "fmt ");
  EXPECT_EQ(U32(p + 16), 16u);
  EXPECT_EQ(U16(p + 20), 1) << "uncompressed PCM";
  EXPECT_EQ(U16(p + 22), want.channels);
  EXPECT_EQ(U32(p + 24), static_cast<std::uint32_t>(want.rate));
  // Bytes per sample frame: 2 for DOCK, giving 44100 bytes a second, and 1 for the 8-bit effects.
  const int blockAlign = want.channels * want.bits / 8;
  EXPECT_EQ(U32(p + 28), static_cast<std::uint32_t>(want.rate * blockAlign));
  EXPECT_EQ(U16(p + 32), blockAlign);
  EXPECT_EQ(U16(p + 34), want.bits);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 36), 4), "data");
  EXPECT_EQ(U32(p + 40), want.dataBytes);
}

TEST_P(EffectTest, IsAudibleWithoutClippingOrClicks) {
  const Expected& want = GetParam();
  const resources::EmbeddedFile* e = Find(want.name);
  ASSERT_NE(e, nullptr);
  ASSERT_GE(e->size, 44u + want.dataBytes);
  const std::vector<double> s = Samples(e->data + 44, want.dataBytes, want.bits);
  double sum = 0, peak = 0;
  for (double v : s) {
    sum += v * v;
    peak = std::max(peak, std::fabs(v));
  }
  const double rms = std::sqrt(sum / s.size());
  EXPECT_GT(rms, 0.05) << "too quiet to hear over the music";
  EXPECT_GT(peak, 0.5);
  // In 8-bit data the byte 255 scales to 127/128, about 0.992, and fails; 254 gives 0.984 and
  // passes.
  EXPECT_LT(peak, 0.99) << "clipped";
  // Starting and ending at rest: a jump from or to silence is heard as a click.
  const double step = want.bits == 8 ? 2 / 128.0 : 0.01;
  // For 8-bit data the limit is two levels, so bytes 126 to 130 pass; for 16-bit it is about 327
  // levels.
  EXPECT_LE(std::fabs(s.front()), step);
  EXPECT_LE(std::fabs(s.back()), step);
}

INSTANTIATE_TEST_SUITE_P(Table, EffectTest, testing::ValuesIn(kTable),
                         [](const testing::TestParamInfo<Expected>& info) {
                           // The name becomes part of the test's name, so it must be unique and
                           // hold only letters, digits or underscores.
                           return std::string(info.param.name);
                         });

// The generator writes the same files again, byte for byte, as were built into the program.
TEST(EffectsTest, GeneratorIsDeterministic) {
  std::string pattern = (fs::temp_directory_path() / "mikiwame_effects_XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real folder name only after this call.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string dir = pattern;
  const std::string tool = std::string(MIKIWAME_DATA_DIR) + "make_effects";
  ASSERT_EQ(std::system(("'" + tool + "' --wav-dir '" + dir + "'").c_str()), 0);
  for (const Expected& want : kTable) {
    std::ifstream in(dir + "/" + want.name + ".wav", std::ios::binary);
    // A file the tool did not write reads as empty and fails the comparison below.
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    const resources::EmbeddedFile* e = Find(want.name);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(bytes == std::vector<unsigned char>(e->data, e->data + e->size))
        << want.name << " differs from the embedded copy";
  }
  std::error_code ec;
  // With the error code overload, a failed cleanup does not throw and fail the test.
  fs::remove_all(dir, ec);
}

}  // namespace

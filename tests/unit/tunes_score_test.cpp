// The score helpers the tunes are written with, where a fault is heard as a wrong note.
#include "assets/tunes_score.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tunes {
namespace {

// Keys of a part's note-ons, in order. A chunk writes every event with its status byte.
std::vector<int> Keys(const Track& track) {
  const std::vector<std::uint8_t> c = track.Chunk(0);
  std::vector<int> keys;
  std::size_t p = 8;
  while (p < c.size()) {
    while (c[p++] & 0x80) {
    }
    const std::uint8_t status = c[p++];
    if (status == 0xFF) {
      ++p;  // meta type
      std::uint32_t len = 0;
      while (c[p] & 0x80) len = len << 7 | (c[p++] & 0x7F);
      len = len << 7 | c[p++];
      p += len;
    } else if ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) {
      p += 1;
    } else {
      if ((status & 0xF0) == 0x90 && c[p + 1] > 0) keys.push_back(c[p]);
      p += 2;
    }
  }
  return keys;
}

// An approach note is a semitone below the bass note it leads into: inside a progression the
// next chord's, at its end the chord of the section that follows.
TEST(TunesScoreTest, BassApproachLeadsIntoTheNextChord) {
  const Progression p = ParseProgression("C | G", 0, kTicksPerQuarter, 4);
  struct Case {
    const char* next;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {"F", {36, 42, 43, 40}},    // C, F# into G, G, E into the next section's F
      {"Bb7", {36, 42, 43, 45}},  // ... A into B flat
      {"", {36, 42, 43, 42}},     // nothing follows: back into the last chord
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next);
    Track bass("Bass", 0);
    Bass(bass, p, "R--A", 4 * kTicksPerQuarter, 36, 90, *c.next ? ParseChord(c.next) : Chord{});
    EXPECT_EQ(Keys(bass), c.keys);
  }
}

}  // namespace
}  // namespace tunes

// The four tunes beside the program, read as any MIDI player reads them: well-formed Standard MIDI
// files, of the intended lengths, arranged for General MIDI with drums, with no stuck notes; the
// game tunes rising in tempo with the difficulty and the fanfare stopping with its last chord.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "asset_files.h"

namespace {

namespace fs = std::filesystem;

const std::string kData = MIKIWAME_DATA_DIR;

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct Note {
  int channel, key;
  std::uint32_t on, off;
};

// One track as a player sees it: its name and the programs chosen on its channel.
struct Part {
  std::string name;
  int channel = -1;
  std::vector<int> programs;
};

struct Tune {
  int format = -1, division = 0;
  std::size_t tracks = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> tempos;  // tick, microseconds a quarter
  std::vector<Note> notes;
  std::map<int, std::uint32_t> firstProgram;  // channel -> tick of its first program change
  std::vector<Part> parts;
  int hangingNotes = 0;
  std::uint32_t endTick = 0;  // the latest end-of-track

  double Seconds(std::uint32_t tick) const {
    double s = 0;
    std::uint32_t at = 0, us = 500000;  // 120 bpm until the first tempo event
    for (const auto& [t, u] : tempos) {
      if (t > tick) break;
      s += double(t - at) * us / 1e6 / division;
      at = t;
      us = u;
    }
    return s + double(tick - at) * us / 1e6 / division;
  }
  std::uint32_t LastNoteOff() const {
    std::uint32_t last = 0;
    for (const Note& n : notes) last = std::max(last, n.off);
    return last;
  }
};

// A reader written from the file format alone, strict where players are strict: chunk lengths,
// running status, meta and system-exclusive lengths, and an end-of-track closing every track.
Tune Parse(const std::vector<std::uint8_t>& d) {
  Tune tune;
  std::size_t p = 0;
  auto need = [&](std::size_t n) {
    if (p + n > d.size()) throw std::runtime_error("truncated");
  };
  auto be = [&](int n) {
    need(n);
    std::uint32_t v = 0;
    while (n--) v = v << 8 | d[p++];
    return v;
  };
  auto tag = [&](const char* t) {
    need(4);
    if (std::string(d.begin() + p, d.begin() + p + 4) != t)
      throw std::runtime_error(std::string("expected ") + t);
    p += 4;
  };
  tag("MThd");
  if (be(4) != 6) throw std::runtime_error("header length");
  tune.format = static_cast<int>(be(2));
  tune.tracks = be(2);
  tune.division = static_cast<int>(be(2));
  if (tune.division <= 0 || tune.division >= 0x8000) throw std::runtime_error("division");
  for (std::size_t t = 0; t < tune.tracks; ++t) {
    tag("MTrk");
    const std::size_t end = p + be(4);
    if (end > d.size()) throw std::runtime_error("track runs past the file");
    std::uint32_t tick = 0;
    std::uint8_t status = 0;
    bool closed = false;
    Part part;
    std::map<std::pair<int, int>, std::vector<std::uint32_t>> sounding;
    auto varLen = [&]() {
      std::uint32_t v = 0;
      for (int i = 0; i < 4; ++i) {
        need(1);
        const std::uint8_t b = d[p++];
        v = v << 7 | (b & 0x7F);
        if (!(b & 0x80)) return v;
      }
      throw std::runtime_error("variable-length number too long");
    };
    while (p < end) {
      if (closed) throw std::runtime_error("events after end-of-track");
      tick += varLen();
      need(1);
      if (d[p] & 0x80) status = d[p++];
      if (!status) throw std::runtime_error("running status with no status");
      if (status == 0xFF) {
        need(1);
        const std::uint8_t type = d[p++];
        const std::uint32_t len = varLen();
        need(len);
        if (type == 0x51) {
          if (len != 3) throw std::runtime_error("tempo length");
          tune.tempos.push_back({tick, std::uint32_t(d[p]) << 16 | d[p + 1] << 8 | d[p + 2]});
        }
        if (type == 0x03) part.name.assign(d.begin() + p, d.begin() + p + len);
        if (type == 0x2F) {
          closed = true;
          tune.endTick = std::max(tune.endTick, tick);
        }
        p += len;
        status = 0;
      } else if (status == 0xF0 || status == 0xF7) {
        const std::uint32_t len = varLen();
        need(len);
        p += len;
        status = 0;
      } else {
        const int kind = status & 0xF0, channel = status & 0x0F;
        const int size = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
        need(size);
        const int a = d[p], b = size == 2 ? d[p + 1] : 0;
        p += size;
        if (a > 127 || b > 127) throw std::runtime_error("data byte above 127");
        if (part.channel < 0) part.channel = channel;
        if (kind == 0xC0) part.programs.push_back(a);
        if (kind == 0xC0 && !tune.firstProgram.count(channel)) tune.firstProgram[channel] = tick;
        if (kind == 0x90 && b > 0) {
          sounding[{channel, a}].push_back(tick);
        } else if (kind == 0x80 || kind == 0x90) {
          auto& open = sounding[{channel, a}];
          if (open.empty()) continue;  // a stray note-off is harmless
          tune.notes.push_back({channel, a, open.front(), tick});
          open.erase(open.begin());
        }
      }
    }
    if (p != end) throw std::runtime_error("event crosses the track end");
    if (!closed) throw std::runtime_error("track without end-of-track");
    tune.parts.push_back(part);
    for (const auto& [key, open] : sounding) tune.hangingNotes += static_cast<int>(open.size());
  }
  std::sort(tune.tempos.begin(), tune.tempos.end());
  return tune;
}

Tune Load(const std::string& name) {
  const std::vector<std::uint8_t> bytes = ReadBytes(kData + name);
  if (bytes.empty()) throw std::runtime_error(name + " missing");
  return Parse(bytes);
}

double Bpm(const Tune& t) {
  return t.tempos.empty() ? 0 : 60e6 / t.tempos.front().second;
}

struct Expected {
  const char* file;
  double minSeconds, maxSeconds;
  int home;  // pitch class of the key the tune ends in
  bool minor;
};
const Expected kTunes[] = {
    {"mus01.ppr", 120, 240, 4, false},  // E major, after the step up from D
    {"mus02.ppr", 120, 240, 11, true},  // B minor, after the step up from A minor
    {"mus03.ppr", 120, 240, 5, true},   // F, after the lift from E
    {"mus04.ppr", 8, 15, 2, false},     // D major
};

// General MIDI program numbers, counted from 0, of the instruments a part may be named for.
const std::map<std::string, int> kGeneralMidi = {
    {"Piano", 0},
    {"Celesta", 8},
    {"Glockenspiel", 9},
    {"Music box", 10},
    {"Vibraphone", 11},
    {"Marimba", 12},
    {"Xylophone", 13},
    {"Tubular bells", 14},
    {"Overdrive guitar", 29},
    {"Distortion guitar", 30},
    {"Fingered bass", 33},
    {"Picked bass", 34},
    {"Synth bass 1", 38},
    {"Synth bass 2", 39},
    {"Tremolo strings", 44},
    {"Pizzicato", 45},
    {"Harp", 46},
    {"Timpani", 47},
    {"Strings", 48},
    {"Slow strings", 49},
    {"Choir", 52},
    {"Orchestra hit", 55},
    {"Trumpet", 56},
    {"Trombone", 57},
    {"Tuba", 58},
    {"French horn", 60},
    {"Brass", 61},
    {"Synth brass", 62},
    {"Piccolo", 72},
    {"Flute", 73},
    {"Pan flute", 75},
    {"Shakuhachi", 77},
    {"Whistle", 78},
    {"Square lead", 80},
    {"Saw lead", 81},
    {"Warm pad", 89},
    {"Sitar", 104},
    {"Banjo", 105},
    {"Shamisen", 106},
    {"Koto", 107},
    {"Kalimba", 108},
    {"Taiko", 116},
    {"Melodic tom", 117},
};

// Drum-like programs (woodblock to reverse cymbal) whose key is no pitch of the harmony.
bool Unpitched(int program) {
  return program >= 115 && program <= 119;
}

void PrintTo(const Expected& e, std::ostream* os) {
  *os << e.file;
}

class TuneTest : public testing::TestWithParam<Expected> {};

TEST_P(TuneTest, IsAStandardMidiFileOfTheIntendedLength) {
  Tune t;
  ASSERT_NO_THROW(t = Load(GetParam().file));
  EXPECT_TRUE(t.format == 0 || t.format == 1);
  EXPECT_FALSE(t.tempos.empty()) << "no tempo event";
  const double seconds = t.Seconds(t.endTick);
  EXPECT_GE(seconds, GetParam().minSeconds);
  EXPECT_LE(seconds, GetParam().maxSeconds);
}

TEST_P(TuneTest, IsArrangedForGeneralMidiWithDrums) {
  Tune t;
  ASSERT_NO_THROW(t = Load(GetParam().file));
  EXPECT_EQ(t.hangingNotes, 0) << "notes left sounding";
  std::map<int, std::uint32_t> firstNote;
  for (const Note& n : t.notes) {
    EXPECT_GT(n.off, n.on) << "empty note on channel " << n.channel + 1;
    auto [it, fresh] = firstNote.emplace(n.channel, n.on);
    if (!fresh) it->second = std::min(it->second, n.on);
  }
  EXPECT_TRUE(firstNote.count(9)) << "no drums on channel 10";
  int melodic = 0;
  for (const auto& [channel, tick] : firstNote) {
    if (channel == 9) continue;
    ++melodic;
    // An instrument chosen before the channel plays, not left to the synthesiser's default.
    ASSERT_TRUE(t.firstProgram.count(channel)) << "channel " << channel + 1;
    EXPECT_LE(t.firstProgram[channel], tick) << "channel " << channel + 1;
  }
  EXPECT_GE(melodic, 4) << "melody, bass, harmony and colour need their own instruments";
}

// A wrong number swaps instruments silently (a koto part played by a shamisen), so every part's
// program is checked against the instrument its track is named for.
TEST_P(TuneTest, EveryPartPlaysTheInstrumentItIsNamedFor) {
  Tune t;
  ASSERT_NO_THROW(t = Load(GetParam().file));
  for (const Part& part : t.parts) {
    if (part.channel < 0 || part.channel == 9) continue;
    SCOPED_TRACE(part.name);
    const auto gm = kGeneralMidi.find(part.name);
    ASSERT_TRUE(gm != kGeneralMidi.end()) << "not named for a General MIDI instrument";
    ASSERT_FALSE(part.programs.empty());
    for (int program : part.programs) EXPECT_EQ(program, gm->second);
  }
}

// Whatever sounds at the last onset is the tonic triad of the key the tune ends in.
TEST_P(TuneTest, EndsOnItsHomeChord) {
  Tune t;
  ASSERT_NO_THROW(t = Load(GetParam().file));
  std::set<int> unpitched{9};
  for (const Part& part : t.parts)
    for (int program : part.programs)
      if (Unpitched(program)) unpitched.insert(part.channel);
  std::vector<Note> pitched;
  std::uint32_t last = 0;
  for (const Note& n : t.notes) {
    if (unpitched.count(n.channel)) continue;
    pitched.push_back(n);
    last = std::max(last, n.on);
  }
  std::set<int> sounding;
  for (const Note& n : pitched)
    if (n.on <= last && last < n.off) sounding.insert(n.key % 12);
  const int root = GetParam().home;
  const std::set<int> triad{root, (root + (GetParam().minor ? 3 : 4)) % 12, (root + 7) % 12};
  EXPECT_TRUE(sounding.count(root)) << "no root in the last chord";
  EXPECT_GE(sounding.size(), 2u) << "a single note, not a chord";
  for (int pc : sounding) EXPECT_TRUE(triad.count(pc)) << "pitch class " << pc << " off the chord";
}

INSTANTIATE_TEST_SUITE_P(Files, TuneTest, testing::ValuesIn(kTunes),
                         [](const testing::TestParamInfo<Expected>& info) {
                           return std::string(info.param.file).substr(0, 5);
                         });

// The expectations above cover exactly the tunes the build ships.
TEST(TunesTest, ExpectationsNameEveryShippedTune) {
  std::vector<std::string> shipped(std::begin(assets::kTuneFiles), std::end(assets::kTuneFiles)),
      here;
  for (const Expected& e : kTunes) here.push_back(e.file);
  EXPECT_EQ(here, shipped);
}

TEST(TunesTest, TempoRisesWithTheDifficulty) {
  const double easy = Bpm(Load("mus01.ppr")), normal = Bpm(Load("mus02.ppr")),
               brutal = Bpm(Load("mus03.ppr"));
  EXPECT_LT(easy, normal);
  EXPECT_LT(normal, brutal);
}

// A game tune is composed in sections, not one stretch looped: most of its bars differ.
TEST(TunesTest, GameTunesAreNotLoops) {
  for (const char* file : {"mus01.ppr", "mus02.ppr", "mus03.ppr"}) {
    const Tune t = Load(file);
    const std::uint32_t bar = 4u * t.division;
    std::map<std::uint32_t, std::set<std::vector<std::uint32_t>>> bars;
    for (const Note& n : t.notes) {
      if (n.channel == 9) continue;
      bars[n.on / bar].insert(
          {static_cast<std::uint32_t>(n.channel), static_cast<std::uint32_t>(n.key), n.on % bar});
    }
    std::set<std::set<std::vector<std::uint32_t>>> distinct;
    for (const auto& [index, content] : bars) distinct.insert(content);
    EXPECT_GE(distinct.size() * 4, bars.size() * 3)
        << file << ": " << distinct.size() << " of " << bars.size() << " bars distinct";
  }
}

// The game stands still until the fanfare ends, so it must end with its last chord.
TEST(TunesTest, FanfareStopsSoonAfterItsLastChord) {
  const Tune t = Load("mus04.ppr");
  EXPECT_LE(t.Seconds(t.endTick) - t.Seconds(t.LastNoteOff()), 1.0);
}

TEST(TunesTest, GeneratorIsDeterministic) {
  std::string pattern = (fs::temp_directory_path() / "mikiwame_tunes_XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string dir = pattern;
  ASSERT_EQ(std::system(("'" + kData + "make_tunes' '" + dir + "'").c_str()), 0);
  for (const Expected& e : kTunes) {
    const std::vector<std::uint8_t> built = ReadBytes(kData + e.file);
    EXPECT_FALSE(built.empty()) << e.file;
    EXPECT_TRUE(ReadBytes(dir + "/" + e.file) == built) << e.file << " differs from the build's";
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace

// 鬼凡: a driving tune in A minor on the yonanuki minor scale (A B C E F). A shamisen riff runs
// under shakuhachi, koto and a rock band; after the koto solo it climbs a tone to B minor.
//
// Intro 8 | A 8 | A' 8 | B 8 | break 4 (taiko) | C 8 (koto solo) | A'' 8 (in Bm) |
// B' 8 (in Bm) | A''' 8 (brass, in Bm) | D 8 (calls and answers) | ending 4 + coda 6: 86 bars
// at 136 bpm, slowing in the coda, about 2:33.
#include <map>
#include <sstream>

#include "assets/tunes_score.h"
#include "assets/tunes_songs.h"

namespace tunes {
namespace {

using namespace gm;

const char kChordsA[] = "Am | Am | F | G | Am | Am | Dm | E";
const char kChordsB[] = "F | G | Em | Am | F | G | Esus4:2 E:2 | E";
const char kChordsC[] = "Dm | Em | F | G | Dm | Em | F:2 G:2 | F#";
const char kChordsD[] = "Dm | Am | F | C | Dm | Am | F:2 G:2 | E";
const char kChordsEnd[] = "Am | F | G | E";
const char kChordsCoda[] = "Am | Am | Dm | E";

const char kMelodyA[] =
    "o5 l8 a4 b >c ~e4 d c | <b >c <b a e2 | f4 e f a4 >c4 | d4. c <b2 |"
    "a4 b >c ~e4 f e | e d c <b a4 e4 | f4 e f a4 >d4 | <b4 g+4 ~e2";

// The tune's second half as heard the third time: it climbs instead of falling to its cadence.
const char kMelodyA2High[] =
    "o6 l8 c4 <b >c ~e4. d | l12 c <b a l16 g+8. a16 >c4 e4 | l8 d4 c d f4 e4 | d4 <b4 ~>e2";

// Koto answers in the gaps the shakuhachi leaves.
const char kAnswersA[] =
    "o4 l16 r1 | r2 e a >c e <a8 e8 | r1 | r2 d g b >d <b8 g8 | r1 | r2 e a >c e <a8 e8 | r1 |"
    "r2 g+ b >e g+ e8 <b8";

// D: shakuhachi calls in triplets and dotted notes, the koto answers in sixteenths.
const char kCallsD[] =
    "o5 l12 d e f a4. g8 f4 | e4. d8 c4 <a4 | r1 | r1 | o5 l12 f g a >d4. c8 <a4 | b4. a8 ~e2 |"
    "r1 | r1";
const char kAnswersD[] =
    "r1 | r1 | o5 l16 a >c <a f c8 f8 e c <a >c g4 | e g e c <g8 >c8 d4 e4 | r1 | r1 |"
    "o5 l16 a >c f a g8 f8 d <b g b >d4 | g+8 b8 >e8 d8 <b4 g+4";

const char kMelodyB[] =
    "o5 l8 a4 >c4 ~f2 | e4 d c ~d2 | <b4 >c <b g4 e4 | a2 r e a b |"
    ">c4 <a4 ~>f4. e | d4 <b4 >d e d4 | <a b a e g+4 b4 | ~b1";

// The koto solo: broken chords in sixteenths.
const char kMelodyC[] =
    "o5 l16 d f a >d <a f d f a8 >c8 d8 <a8 | e g b >e <b g e g b8 >d8 e8 <b8 |"
    "f a >c f c <a f a >c8 <a8 >f8 e8 | <g b >d g d <b g b >d8 c8 <b8 a8 |"
    "d f a >d <a f d f a8 >c8 e8 d8 | <e g b >e d <b g e g4 b4 |"
    "a >c <a f a8 >c8 <b >d <b g b8 >d8 | f+4 c+4 <a+4 f+4";

// The shamisen riff, one bar per chord, in sixteenths.
std::string Riff(const std::string& chord) {
  static const std::map<std::string, std::string> kRiffs = {
      {"Am", "o4 l16 a a >c <a e8 a8 b >c <b a e8 f e"},
      {"F", "o4 l16 f f a f c8 f8 g a g f c8 e c"},
      {"G", "o4 l16 g g b g d8 g8 a b a g d8 e d"},
      {"E", "o4 l16 e e g+ e <b8 >e8 f e d c <b8 >d <b"},
      {"Esus4", "o4 l16 e e a e <b8 >e8 f e d c <b8 >d <b"},
      {"Dm", "o4 l16 d d f d <a8 >d8 e f e d <a8 >c <a"},
      {"Em", "o4 l16 e e g e <b8 >e8 f+ g f+ e <b8 >d <b"},
      {"F#", "o4 l16 f+ f+ a+ f+ c+8 f+8 g+ a+ g+ f+ c+8 e c+"},
  };
  return kRiffs.at(chord);
}

// The riff over a progression written as kChords*: whole bars, or half bars for ":2".
Tick RiffLine(Track& t, Tick start, const std::string& chords, const Voice& v) {
  std::istringstream in(chords);
  std::string token;
  Tick at = start;
  while (in >> token) {
    if (token == "|") continue;
    const std::size_t colon = token.find(':');
    const bool half = colon != std::string::npos;
    const std::string riff = Riff(token.substr(0, colon));
    if (half) {
      // The first half of the riff: its first eight sixteenths.
      Mml(t, at, riff.substr(0, riff.find("8 ", riff.find("8 ") + 2) + 1), v);
      at += 2 * kTicksPerQuarter;
    } else {
      at = Mml(t, at, riff, v);
    }
  }
  return at;
}

const DrumPattern kRock = {
    {kKick, "X.....x.x.....x.|X.....x.x.x...x."},
    {kSnare, "....X.......X...|....X.......X..g"},
    {kClosedHat, "X.x.X.x.X.x.X.x."},
    {kOpenHat, "..............o."},
};
const DrumPattern kDrive = {
    {kKick, "X...x...X...x...|X...x...X...x.x."},
    {kSnare, "....X.......X..."},
    {kRide, "x.x.x.x.x.x.x.x."},
    {kOpenHat, "..x...x...x...x."},
    {kTambourine, "g.g.g.g.g.g.g.g."},
};
const DrumPattern kHalf = {
    {kKick, "X.........X.....|X.........X...x."},
    {kSnare, "........X......."},
    {kClosedHat, "x.x.x.x.x.x.x.x."},
};
const DrumPattern kFill = {
    {kKick, "X.......X......."},         {kSnare, "....x...oooxxxXX"},
    {kHighTom, "..........x....."},      {kLowTom, "............x..."},
    {kHighFloorTom, "..............x."}, {kClosedHat, "X.x.X.x........."},
};
const DrumPattern kBreakKit = {
    {kKick, "X.......X.......|X.......X...X..."},
    {kClap, "....x.......x..."},
};

}  // namespace

std::vector<std::uint8_t> ComposeMus02() {
  Song song("Mikiwame 2", 136);
  Track& shaku = song.Part("Shakuhachi", 0, kShakuhachi, 127, 58, 64);
  Track& koto = song.Part("Koto", 1, kKoto, 127, 84, 50);
  Track& shami = song.Part("Shamisen", 2, kShamisen, 127, 40, 36);
  Track& guitar = song.Part("Overdrive guitar", 3, kOverdriveGuitar, 92, 30, 30, 10);
  Track& strings = song.Part("Strings", 4, kStrings, 42, 70, 76, 20);
  Track& bass = song.Part("Picked bass", 5, kPickedBass, 90, 64, 16);
  Track& brass = song.Part("Brass", 6, kBrass, 127, 76, 50);
  Track& taiko = song.Part("Taiko", 7, kTaiko, 96, 64, 46);
  Track& synth = song.Part("Square lead", 8, kSquareLead, 100, 96, 60, 30);
  Track& drums = song.Part("Drums", 9, 0, 84, 64, 36);

  const Tick bar = song.bar();
  auto groove = [&](int at, int bars, const DrumPattern& p, int vel = 100) {
    Drums(drums, song.Bar(at), bars, bar, p, vel);
  };
  auto crash = [&](int at) { drums.Note(song.Bar(at), 480, kCrash, 112); };
  // A part's level from a bar on (channel volume).
  auto level = [&](Track& t, int at, int volume) { t.Control(song.Bar(at), 7, volume); };
  Voice lead{0, 96, 7, 4, true, 10};
  Voice riff{0, 100, 6, 6};
  Voice softRiff{0, 66, 6, 6};

  // Intro: the shamisen riff alone over taiko, then the band kicks in.
  {
    song.Section(0, "Intro", shami);
    RiffLine(shami, 0, "Am | Am | Am | E", riff);
    level(taiko, 0, 64);
    level(taiko, 4, 96);
    Mml(taiko, 0,
        "o3 v116 c4 r4 r8 c8 c4 | v100 c4 r4 r8 c8 c4 | v106 c4 r4 r8 c8 c8 c8 |"
        "v110 c8 c8 r8 c8 c16 c16 c16 c16 c8 c8");
    const char chords[] = "Am | Am | F | G";
    const Progression p = song.Chords(4, chords);
    RiffLine(shami, song.Bar(4), chords, riff);
    Comp(guitar, PowerChords(p), "x.x.x.x.x.x.x.x.", bar, 40, 60, 3, 84);
    Bass(bass, p, "R.RRR.RRR.RRR.RA", bar, 33, 96, ParseChord("Am"));
    crash(4);
    groove(4, 3, kRock);
    groove(7, 1, kFill);
  }

  // A: the tune on shakuhachi, the riff underneath.
  {
    song.Section(8, "A", shaku);
    const Progression p = song.Chords(8, kChordsA);
    Mml(shaku, song.Bar(8), kMelodyA, lead);
    RiffLine(shami, song.Bar(8), kChordsA, softRiff);
    Pad(strings, p, 52, 72, 4, 60);
    Bass(bass, p, "R.RRR.RRR.RRR.RA", bar, 33, 96, ParseChord("Am"));
    crash(8);
    groove(8, 7, kRock);
    groove(15, 1, kFill);
  }

  // A': guitar and brass on the back-beats; the koto answers the tune's long notes.
  {
    song.Section(16, "A'", shaku);
    const Progression p = song.Chords(16, kChordsA);
    Mml(shaku, song.Bar(16), kMelodyA, lead);
    Mml(koto, song.Bar(16), kAnswersA, Voice{0, 84});
    Comp(guitar, PowerChords(p), "x.x.x.x.x.x.x.x.", bar, 40, 60, 3, 84);
    Comp(brass, p, "....X.......X...", bar, 57, 74, 3, 80);
    Pad(strings, p, 52, 72, 4, 62);
    Bass(bass, p, "R.RRR.RRR.RRR.RA", bar, 33, 98, ParseChord("F"));
    crash(16);
    groove(16, 7, kRock);
    groove(23, 1, kFill);
  }

  // B: IV-V-iii-vi in A minor, strings and brass swell, the riff becomes broken chords.
  {
    song.Section(24, "B", shaku);
    const Progression p = song.Chords(24, kChordsB);
    Mml(shaku, song.Bar(24), kMelodyB, lead);
    Pad(strings, p, 55, 76, 4, 72);
    Ramp(strings, song.Bar(24), 8 * bar, 90, 127);
    Comp(brass, p, "X.....x.....x...", bar, 55, 72, 3, 76);
    Arp(shami, p, "0.1.2.1.0.1.2.3.", bar, 57, 72, 70);
    Comp(guitar, PowerChords(p), "x.x.x.x.x.x.x.x.", bar, 40, 60, 3, 80);
    Bass(bass, p, "R.RR5.RRR.RR5.O.", bar, 33, 100);
    crash(24);
    groove(24, 7, kDrive);
    groove(31, 1, kFill);
  }

  // Break: taiko ensemble and the riff, nothing else.
  {
    song.Section(32, "Break", shami);
    RiffLine(shami, song.Bar(32), "Am | Am | Am | E", Voice{0, 112, 6, 6});
    // The taiko ensemble answers under the riff, not over it.
    level(taiko, 32, 56);
    level(taiko, 36, 96);
    Mml(taiko, song.Bar(32),
        "o3 v120 c8 c8 r8 c8 r8 c8 c4 | v104 c8 c16 c16 c8 c8 r8 c8 c4 |"
        "v112 c8 c8 r8 c8 r8 c8 c8 c8 | v120 c16 c16 c16 c16 c8 c8 c16 c16 c16 c16 c4");
    Mml(taiko, song.Bar(32), "o2 v90 a2 a2 | a2 a2 | a2 a2 | a4 a4 a4 a4");
    groove(32, 4, kBreakKit, 90);
  }

  // C: koto solo over a half-time beat with a synth pulse; ends on F# to turn to B minor.
  {
    song.Section(36, "C", koto);
    const Progression p = song.Chords(36, kChordsC);
    Mml(koto, song.Bar(36), kMelodyC, Voice{0, 112, 7, 4, false, 10});
    Arp(synth, p, "0120120101201201", bar, 64, 50, 60);
    Pad(strings, p, 52, 72, 4, 48);
    Bass(bass, p, "R-.R-.R-R-.R-.5-", bar, 33, 96);
    crash(36);
    groove(36, 4, kHalf);
    groove(40, 3, kRock);
    groove(43, 1, kFill);
  }

  // A'' and B': a tone higher, in B minor, everyone in.
  {
    song.Section(44, "A''", shaku);
    const Progression p = song.Chords(44, kChordsA, 2);
    const std::string tune =
        std::string(kMelodyA).substr(0, std::string(kMelodyA).find("a4 b >c ~e4 f"));
    Mml(shaku, Mml(shaku, song.Bar(44), tune, Voice{2, 98, 7, 4, true, 10}), kMelodyA2High,
        Voice{2, 98, 7, 4, true, 10});
    Mml(synth, Mml(synth, song.Bar(44), tune, Voice{-10, 50}), kMelodyA2High, Voice{-10, 50});
    RiffLine(shami, song.Bar(44), kChordsA, Voice{2, 66, 6, 6});
    Comp(guitar, PowerChords(p), "x.x.x.x.x.x.x.x.", bar, 42, 62, 3, 84);
    Comp(brass, p, "....X.......X...", bar, 59, 76, 3, 80);
    Pad(strings, p, 54, 74, 4, 64);
    Bass(bass, p, "R.RRR.RRR.RRR.RA", bar, 35, 100, ParseChord("G"));
    crash(44);
    groove(44, 7, kRock);
    groove(51, 1, kFill);
  }
  {
    song.Section(52, "B'", shaku);
    const Progression p = song.Chords(52, kChordsB, 2);
    Mml(shaku, song.Bar(52), kMelodyB, Voice{2, 100, 7, 4, true, 10});
    Mml(koto, song.Bar(52), kMelodyB, Voice{-10, 76});
    Pad(strings, p, 57, 78, 4, 74);
    Comp(brass, p, "X.....x.....x...", bar, 57, 74, 3, 80);
    Arp(shami, p, "0.1.2.1.0.1.2.3.", bar, 59, 72, 70);
    Comp(guitar, PowerChords(p), "x.x.x.x.x.x.x.x.", bar, 42, 62, 3, 82);
    Bass(bass, p, "R.RR5.RRR.RR5.O.", bar, 35, 100);
    crash(52);
    groove(52, 7, kDrive);
    groove(59, 1, kFill);
    Mml(taiko, song.Bar(52),
        "o3 v116 c4 r2. | r1 | r1 | r1 | v116 c4 r2. | r1 | r1 | c8 c8 c8 c8 c4 c4");
  }

  // A''': brass takes the tune, shakuhachi answers an octave up on the long notes.
  {
    song.Section(60, "A'''", brass);
    const Progression p = song.Chords(60, kChordsA, 2);
    Mml(brass, song.Bar(60), kMelodyA, Voice{-10, 110});
    Mml(shaku, song.Bar(60),
        "o5 l8 r2 ~e2 | r2 ~e2 | r2 a4 >c4 | ~d2 <b2 | r2 ~>e2 | r2 <a4 e4 | r2 a4 >d4 | <b4 g+4 "
        "~e2",
        Voice{2, 70, 7, 4, true, 10});
    RiffLine(shami, song.Bar(60), kChordsA, Voice{2, 70, 6, 6});
    Comp(guitar, PowerChords(p), "x.x.x.x.x.x.x.x.", bar, 42, 62, 3, 84);
    Pad(strings, p, 54, 74, 4, 66);
    Arp(koto, p, "0123432101234321", bar, 59, 50);
    Bass(bass, p, "R.RRR.RRR.RRR.RA", bar, 35, 100, ParseChord("Bm"));
    crash(60);
    groove(60, 7, kDrive);
    groove(67, 1, kFill);
  }

  // D: something new before the end, half time, the shakuhachi calling and the koto answering.
  {
    song.Section(68, "D", shaku);
    song.Section(70, "D answer", koto);
    song.Section(72, "D", shaku);
    song.Section(74, "D answer", koto);
    const Progression p = song.Chords(68, kChordsD, 2);
    Mml(shaku, song.Bar(68), kCallsD, Voice{2, 100, 7, 4, true, 10});
    Mml(koto, song.Bar(68), kAnswersD, Voice{2, 116, 7, 4, false, 8});
    Arp(shami, p, "..2...1...2...3.", bar, 59, 64, 50);
    Pad(strings, p, 54, 74, 4, 62);
    Bass(bass, p, "R-.R-.R-R-.R-.5-", bar, 35, 92, ParseChord("Am", 2));
    Mml(taiko, song.Bar(68),
        "o3 v96 c4 r2. | r2 c8 c8 r4 | v96 c4 r2. | r2 c8 c8 r4 | v96 c4 r2. | r2 c8 c8 r4 |"
        "v96 c4 r2. | v76 c8 c8 c8 c8 c4 c4");
    crash(68);
    groove(68, 7, kHalf, 90);
    groove(75, 1, kFill, 80);
  }

  // Ending: the riff with the whole band once more, then the band drops out and the tune's
  // opening returns quietly over the riff, slowing and fading on B minor, so that the silence
  // after it (a game may outlast the tune) sounds meant.
  {
    song.Section(76, "Ending", shami);
    const Progression p = song.Chords(76, kChordsEnd, 2);
    RiffLine(shami, song.Bar(76), kChordsEnd, Voice{2, 110, 6, 6});
    Comp(guitar, PowerChords(p), "x.x.x.x.x.x.x.x.", bar, 42, 62, 3, 80);
    Comp(brass, p, "X.....x.....x...", bar, 59, 76, 3, 72);
    Pad(strings, p, 54, 74, 4, 66);
    Bass(bass, p, "R.RRR.RRR.RRR.RA", bar, 35, 96, ParseChord("Am", 2));
    Mml(taiko, song.Bar(76), "o3 v84 c4 r2. | r1 | r1 | v76 c8 c8 c8 c8 c4 r4");
    crash(76);
    groove(76, 3, kRock);
    groove(79, 1, kHalf, 80);

    song.Section(80, "Coda", shaku);
    const Progression coda = song.Chords(80, std::string(kChordsCoda) + " | Am:8", 2);
    RiffLine(shami, song.Bar(80), kChordsCoda, Voice{2, 76, 6, 6});
    Ramp(shami, song.Bar(80), 4 * bar, 127, 70);
    Mml(shaku, song.Bar(80),
        "o5 l8 a4 b >c ~e4 d c | <b >c <b a e2 | f4 e d f4 a4 | g+2 ~b2 | a1 ^1",
        Voice{2, 84, 7, 4, true, 8});
    Mml(koto, song.Bar(84), "o4 l8 a >c e a >c e a4 | [<<a>ce]1", Voice{2, 64});
    Pad(strings, coda, 54, 74, 4, 56);
    Bass(bass, coda, "R-------", bar, 35, 72);
    Drums(drums, song.Bar(80), 2, bar,
          {{kClosedHat, "o.o.o.o.o.o.o.o."}, {kKick, "o.........o....."}}, 80);
    Mml(taiko, song.Bar(84), "o3 v64 c2 r2");
    song.conductor().Tempo(song.Bar(83), 124);
    song.conductor().Tempo(song.Bar(84), 112);
    for (Track* t : {&shaku, &strings, &bass, &koto})
      Ramp(*t, song.Bar(84), 2 * bar - song.beat(), 127, 24);
  }

  return song.Encode(song.beat());
}

}  // namespace tunes

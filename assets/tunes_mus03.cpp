// 鬼畜: a fast, dark tune in E on the in scale (E F A B C), leaning on the flat second. A heavy
// guitar riff, taiko and choir under a shakuhachi that wails; past the half-way point it lifts a
// semitone to F for the last stretch.
//
// Intro 8 | riff 8 | A 16 | B 8 | breakdown 8 | C 8 (koto solo) | A' 16 (in F) | B' 8 |
// riff' 8 | D 8 (3+3+2) | ending 8 + coda 4: 108 bars at 168 bpm, slowing in the coda, about
// 2:36.
#include "assets/tunes_score.h"
#include "assets/tunes_songs.h"

namespace tunes {
namespace {

using namespace gm;

const char kRiffChords[] = "E5:3 F5:1 | E5:2 G5:1 F5:1";
const char kChordsA[] =
    "Em | F | Em | Em | Am | F | B7 | B7 |"
    "Em | F | Em | Em | Am | F | B7 | Em";
const char kChordsB[] = "C | D | B | Em | C | D | Bsus4:2 B:2 | B";
const char kChordsBreak[] = "Em | Em | F | F | Em | Em | F | B";
const char kChordsC[] = "Am | Em | F | B | Am | Em | F | B";
const char kChordsD[] = "C | B | Am | Em | C | B | F | B";
const char kChordsEnd[] = "E5:3 F5:1 | E5:2 G5:1 F5:1 | E5:3 F5:1 | E5:2 G5:1 F5:1 | C | D | B | B";

// The theme in two halves: the saw lead joins for the second.
const char kMelodyA1[] =
    "o5 l8 ~b2. a b | >c4. <b a4 f4 | e4 f a b4 a f | ~e1 |"
    "a4. b >c4 e4 | ~f2 e c <a4 | b4 >c <b a4 f+4 | ~b1 |";
const char kMelodyA2[] =
    "o5 l8 ~>e2. d e | f4. e c4 <a4 | b4 >c <b a4 f e | e2 r e f a |"
    "e4. a >c4 e4 | ~f4. e f e c4 | <b4 a4 f+4 d+4 | ~e1";

// D: a 3+3+2 line, then triplets.
const char kMelodyD[] =
    "o5 l8 e4. g4. >c4 | <b4. a4. f+4 | l12 a b >c l8 e d c4 <a4 | ~b2. r4 |"
    "o6 e4. d4. c4 | <b4. >d+4. f+4 | l12 f e c l8 <a >c f4 e4 | ~d+2 <b2";

// The theme's last four bars the second time round: triplets, then up to the high tonic.
const char kMelodyA2Last[] =
    "o5 l12 e a >c l8 e4. d c4 | o6 ~f2 a4 f4 | o5 l8 d+ f+ a b >d+4 c4 | <b2 ~>e2";

const char kMelodyB[] =
    "o5 l8 e4 g4 ~>c2 | <b4 a f+ ~a2 | ~f+2 d+4 f+4 | e2. r4 |"
    "e4 g4 >c4 e4 | d4. c <a4 f+4 | e4 f+4 d+4 f+4 | ~b1";

const char kMelodyC[] =
    "o5 l16 a >c e <a b >c e a e c <b a e8 a8 | o5 e g b >e f e <b g e g b >e d4 |"
    "o6 c <a f a >c f e c <a f e f a4 | o5 b >d+ f+ b a f+ d+ <b >c <b a f+ b4 |"
    "o5 a >c e <a b >c e a e c <b a >c8 e8 | o5 e g b >e f e <b g e g b >e d4 |"
    "o6 c <a f a >c f e c <a f e f a4 | o5 b8 f+8 d+8 f+8 b4 r4";

// Shamisen tremolo on the chord roots and the flat second above them.
const char kTremolo[] =
    "o4 l16 e e e e e e e e f f f f e e e e | e e e e e e e e e e e e f f e e |"
    "f f f f f f f f g g g g f f f f | f f f f f f f f e e e e f f f f |"
    "e e e e e e e e f f f f e e e e | e e e e e e e e e e e e f f e e |"
    "f f f f f f f f g g g g f f f f | d+ d+ d+ d+ d+ d+ d+ d+ f+ f+ f+ f+ d+ d+ d+ d+";

const DrumPattern kMetal = {
    {kKick, "X.x.X.x.X.x.X.x.|X.x.X.x.X.x.Xxxx"},
    {kSnare, "....X.......X..."},
    {kClosedHat, "x.x.x.x.x.x.x.x."},
    {kChina, "X...............|................"},
};
const DrumPattern kThrash = {
    {kKick, "X...x...X...x...|X...x...X...x.x."},
    {kSnare, "..x...x...x...x."},
    {kRide, "x.x.x.x.x.x.x.x."},
    {kCrash, "X...............|................|................|................"},
};
const DrumPattern kDouble = {
    {kKick, "XxxxXxxxXxxxXxxx"},
    {kSnare, "....X.......X..."},
    {kRide, "x.x.x.x.x.x.x.x."},
    {kChina, "X.......X.......|................"},
};
const DrumPattern kHalfTime = {
    {kKick, "X.....x...x.....|X.....x...x...xx"},
    {kSnare, "........X......."},
    {kClosedHat, "x.x.x.x.x.x.x.x."},
    {kChina, "X.......X.......|X..............."},
};
const DrumPattern kTresillo = {
    {kKick, "X.....X.....X...|X.....X.....X.x."},
    {kSnare, "........X......."},
    {kHighFloorTom, "......x.....x..."},
    {kRide, "x.x.x.x.x.x.x.x."},
};
const DrumPattern kFill = {
    {kKick, "X.x.X.x.X.x.X.x."},         {kSnare, "xxxx....xx..XXXX"},
    {kHighTom, "....xx.........."},      {kLowTom, "......xx........"},
    {kHighFloorTom, "..........xx...."},
};
const DrumPattern kRollUp = {
    {kSnare, "g.g.g.g.o.o.o.o.|gogogogooxoxoxox|xxxxxxxxxxxxxxxx|xxxxXXXXXXXXXXXX"},
    {kKick, "X...............|X.......X.......|X...X...X...X...|X.X.X.X.XxXxXxXx"},
};

}  // namespace

std::vector<std::uint8_t> ComposeMus03() {
  Song song("Mikiwame 3", 168);
  Track& shaku = song.Part("Shakuhachi", 0, kShakuhachi, 127, 60, 64);
  Track& koto = song.Part("Koto", 1, kKoto, 127, 84, 48);
  Track& shami = song.Part("Shamisen", 2, kShamisen, 84, 36, 36);
  Track& guitar = song.Part("Distortion guitar", 3, kDistortionGuitar, 96, 28, 30, 10);
  Track& strings = song.Part("Strings", 4, kStrings, 56, 74, 70, 20);
  Track& bass = song.Part("Synth bass 2", 5, kSynthBass2, 80, 64, 10);
  Track& choir = song.Part("Choir", 6, kChoir, 78, 50, 90, 30);
  Track& taiko = song.Part("Taiko", 7, kTaiko, 80, 64, 50);
  Track& saw = song.Part("Saw lead", 8, kSawLead, 100, 70, 60, 20);
  Track& timpani = song.Part("Timpani", 10, kTimpani, 84, 64, 60);
  Track& hit = song.Part("Orchestra hit", 11, kOrchestraHit, 76, 64, 60);
  Track& brass = song.Part("Brass", 12, kBrass, 110, 80, 50);
  Track& drums = song.Part("Drums", 9, 0, 80, 64, 30);

  const Tick bar = song.bar();
  auto groove = [&](int at, int bars, const DrumPattern& p, int vel = 100) {
    Drums(drums, song.Bar(at), bars, bar, p, vel);
  };
  auto crash = [&](int at) { drums.Note(song.Bar(at), 480, kCrash, 118); };
  // A part's level from a bar on (channel volume).
  auto level = [&](Track& t, int at, int volume) { t.Control(song.Bar(at), 7, volume); };
  auto stab = [&](int at, int transpose) {
    Mml(hit, song.Bar(at), "o4 [eb>e]4", Voice{transpose, 110});
  };
  Voice lead{0, 100, 7, 4, true, 10};
  const std::string melodyA = std::string(kMelodyA1) + kMelodyA2;
  const std::string melodyA2 = melodyA.substr(0, melodyA.find("e4. a >c4 e4")) + kMelodyA2Last;
  const std::vector<int> in = Scale(4, {0, 1, 5, 7, 8});

  // Intro: choir and timpani rise out of nothing, koto falls down the in scale, drums roll in.
  {
    song.Section(0, "Intro", koto);
    const Progression p = song.Chords(0, "Em | Em | F | Em | Em | Em | F | B");
    Pad(choir, p, 52, 71, 4, 80);
    Ramp(choir, 0, 6 * bar, 56, 127);
    Ramp(timpani, 0, 7 * bar, 72, 127);
    Mml(timpani, 0,
        "o2 v64 e1%32^1 | v76 e1%32^1 | v90 e1%32^1 | v104 e1%32 | v120 e8 r8 e8 r8 e8 e8 e8 e8");
    Mml(taiko, song.Bar(2),
        "o3 v90 c4 r2. | r1 | v104 c4 r4 c4 r4 | c4 r4 c8 c8 c4 | v116 c8 c8 c8 c8 c16 c16 c16 c16 "
        "c8 c8 |"
        "c16 c16 c16 c16 c16 c16 c16 c16 c16 c16 c16 c16 c4");
    Run(koto, 0, in, 88, 52, 60, 100);
    Run(koto, song.Bar(2), in, 89, 52, 60, 104);
    Run(koto, song.Bar(4), in, 88, 52, 48, 110);
    Mml(shaku, song.Bar(4), "o5 r2 ~b2 | ^1 | >~c1 | ~<b1", Voice{0, 84, 7, 4, true, 6});
    groove(4, 4, kRollUp, 90);
    stab(8, 0);
  }

  // Riff: guitar, bass and double kick; shamisen tremolo on top.
  {
    song.Section(8, "Riff", guitar);
    const Progression p = song.Chords(8, std::string(kRiffChords) + " | " + kRiffChords + " | " +
                                             kRiffChords + " | " + kRiffChords);
    Comp(guitar, PowerChords(p), "X.xx.xX.xx.xX.x.", bar, 40, 59, 3, 90);
    Bass(bass, p, "R.RR.RR.RR.RR.R.", bar, 28, 104);
    Pad(choir, p, 52, 71, 3, 70);
    Mml(shami, song.Bar(12), "o4 l16 e2.%16 f4%16 | e2%16 g4%16 f4%16", Voice{0, 70, 7, 6});
    Mml(shami, song.Bar(14), "o4 l16 e2.%16 f4%16 | e2%16 g4%16 f4%16", Voice{0, 80, 7, 6});
    crash(8);
    groove(8, 7, kMetal);
    level(guitar, 8, 120);
    level(guitar, 16, 96);
    groove(15, 1, kFill);
    Mml(taiko, song.Bar(8),
        "o3 v120 c4 r2. | r1 | v112 c4 r2. | r1 | c4 r2. | r1 | c4 r2. | c8 c8 c8 c8 c4 c4");
  }

  // A: the shakuhachi theme, twice; the second time a saw lead doubles it below.
  {
    song.Section(16, "A", shaku);
    const Progression p = song.Chords(16, kChordsA);
    Mml(shaku, song.Bar(16), melodyA, lead);
    Mml(saw, song.Bar(24), kMelodyA2, Voice{-12, 56});
    Comp(guitar, PowerChords(p), "X.x.x.x.X.x.x.x.", bar, 40, 59, 3, 80);
    Bass(bass, p, "R.R.R.R.R.R.R.RA", bar, 28, 100, ParseChord("C"));
    Pad(strings, p, 52, 72, 4, 56);
    Pad(choir, song.Chords(24, "Em | F | Em | Em | Am | F | B7 | Em"), 52, 71, 3, 60);
    Arp(koto, p, "0.1.2.1.0.1.2.1.", bar, 52, 58, 70);
    crash(16);
    crash(24);
    stab(16, 0);
    stab(24, 0);
    groove(16, 7, kMetal);
    groove(23, 1, kFill);
    groove(24, 7, kDouble);
    groove(31, 1, kFill);
  }

  // B: strings and brass in unison, choir behind, the theme turns major for a moment.
  {
    song.Section(32, "B", strings);
    level(strings, 32, 80);
    level(strings, 40, 56);
    const Progression p = song.Chords(32, kChordsB);
    Mml(strings, song.Bar(32), kMelodyB, Voice{0, 100, 8});
    Mml(brass, song.Bar(32), kMelodyB, Voice{-12, 92, 7});
    Pad(choir, p, 52, 72, 4, 76);
    Comp(guitar, PowerChords(p), "X.x.x.x.X.x.x.x.", bar, 40, 59, 3, 82);
    Bass(bass, p, "R.R.R.R.R.R.R.R.", bar, 28, 100);
    Arp(koto, p, "0123432101234321", bar, 59, 62);
    crash(32);
    stab(32, 0);
    stab(36, 0);
    groove(32, 7, kThrash);
    groove(39, 1, kFill);
    Mml(taiko, song.Bar(32),
        "o3 v118 c4 r2. | r1 | r1 | r1 | v118 c4 r2. | r1 | r1 | c8 c8 c8 c8 c4 c4");
  }

  // Breakdown: half time; taiko ensemble, shamisen tremolo and a wailing shakuhachi.
  {
    song.Section(40, "Breakdown", shaku);
    const Progression p = song.Chords(40, kChordsBreak);
    Mml(shami, song.Bar(40), kTremolo, Voice{0, 74, 7, 6});
    Pad(choir, p, 52, 72, 4, 82);
    Comp(guitar, PowerChords(p), "X-----x---------", bar, 40, 59, 3, 92);
    Bass(bass, p, "R-----R---------", bar, 28, 104);
    Mml(shaku, song.Bar(40),
        "o5 ~b1 | ^2 a4 b4 | >~c1 | ^2 <a4 g4 | ~b1 | ^2 g4 a4 | >~c1 | <~b2 a2",
        Voice{0, 110, 7, 4, true, 10});
    level(guitar, 40, 72);
    level(guitar, 48, 96);
    Mml(taiko, song.Bar(40),
        "o3 v120 c4 r8 c8 r4 c4 | v100 c8 c8 r4 c4 r4 | v120 c4 r8 c8 r4 c4 | v108 c8 c8 r8 c8 c8 "
        "c8 c4 |"
        "v120 c4 r8 c8 r4 c4 | v100 c8 c8 r4 c4 r4 | v120 c4 r8 c8 r4 c4 | c16 c16 c16 c16 c8 c8 "
        "c16 c16 c16 c16 c4");
    Mml(timpani, song.Bar(40),
        "o2 v110 e4 r2. | r1 | f4 r2. | r1 | e4 r2. | r1 | f4 r2. | b4 r4 b2%32");
    crash(40);
    groove(40, 7, kHalfTime);
    groove(47, 1, kFill);
  }

  // C: the koto solo, the band driving underneath.
  {
    song.Section(48, "C", koto);
    const Progression p = song.Chords(48, kChordsC);
    Mml(koto, song.Bar(48), kMelodyC, Voice{0, 100, 7, 4, false, 10});
    Comp(guitar, PowerChords(p), "X.xx.xX.xx.xX.x.", bar, 40, 59, 3, 78);
    Bass(bass, p, "R.RR.RR.RR.RR.R.", bar, 28, 100);
    Pad(strings, p, 52, 72, 4, 56);
    crash(48);
    groove(48, 7, kMetal);
    groove(55, 1, kRollUp, 100);
    Mml(timpani, song.Bar(55), "o2 v100 b1%32");
  }

  // A': a semitone up, in F: the theme with everything, and a new close.
  {
    song.Section(56, "A'", shaku);
    const int up = 1;
    const Progression p = song.Chords(56, kChordsA, up);
    Mml(shaku, song.Bar(56), melodyA2, Voice{up, 104, 7, 4, true, 10});
    Mml(saw, song.Bar(56), melodyA2, Voice{up - 12, 58});
    Comp(guitar, PowerChords(p), "X.xx.xX.xx.xX.x.", bar, 41, 60, 3, 84);
    Bass(bass, p, "R.RR.RR.RR.RR.R.", bar, 29, 104);
    Pad(strings, p, 53, 73, 4, 58);
    Pad(choir, p, 53, 72, 3, 66);
    Arp(koto, p, "0.1.2.1.0.1.2.3.", bar, 53, 62, 70);
    for (int b : {56, 60, 64, 68}) stab(b, up);
    crash(56);
    crash(64);
    groove(56, 7, kThrash);
    groove(63, 1, kFill);
    groove(64, 7, kDouble);
    groove(71, 1, kFill);
  }

  // B': in F; shakuhachi over the unison strings and brass.
  {
    song.Section(72, "B'", strings);
    level(strings, 72, 80);
    level(strings, 80, 56);
    const int up = 1;
    const Progression p = song.Chords(72, kChordsB, up);
    Mml(strings, song.Bar(72), kMelodyB, Voice{up, 100, 8});
    Mml(brass, song.Bar(72), kMelodyB, Voice{up - 12, 94, 7});
    Mml(shaku, song.Bar(72), "o5 r1 | r2 ~a2 | ~>d+1 | <b1 | r1 | r2 >~c2 | <b2 ~>d+2 | ~f+1",
        Voice{up, 96, 7, 4, true, 10});
    Pad(choir, p, 53, 73, 4, 78);
    Comp(guitar, PowerChords(p), "X.x.x.x.X.x.x.x.", bar, 41, 60, 3, 84);
    Bass(bass, p, "R.R.R.R.R.R.R.R.", bar, 29, 102);
    Arp(koto, p, "0123432101234321", bar, 60, 62);
    stab(72, up);
    stab(76, up);
    crash(72);
    groove(72, 7, kDouble);
    groove(79, 1, kFill);
  }

  // Riff': the riff in F with the shakuhachi screaming over it.
  {
    song.Section(80, "Riff'", shaku);
    const int up = 1;
    const Progression p = song.Chords(
        80,
        std::string(kRiffChords) + " | " + kRiffChords + " | " + kRiffChords + " | " + kRiffChords,
        up);
    Comp(guitar, PowerChords(p), "X.xx.xX.xx.xX.x.", bar, 41, 60, 3, 92);
    Bass(bass, p, "R.RR.RR.RR.RR.R.", bar, 29, 104);
    Pad(choir, p, 53, 72, 3, 80);
    Mml(shaku, song.Bar(80),
        "o5 ~>e2. f4 | e2 g4 f4 | <~b2. >c4 | <b2 a4 >c4 | ~e2. f4 | e2 g4 f4 | e2. ~f4 | e2 <b4 "
        ">c4",
        Voice{up, 116, 7, 4, true, 10});
    for (int b = 80; b < 88; b += 2)
      Mml(shami, song.Bar(b), "o4 e2.%16 f4%16 | e2%16 g4%16 f4%16", Voice{up, 70, 7, 6});
    crash(80);
    groove(80, 7, kDouble);
    groove(87, 1, kFill);
  }

  // D: a new turn before the end, in F: the shakuhachi sings over a 3+3+2 beat, taiko and
  // choir.
  {
    song.Section(88, "D", shaku);
    const int up = 1;
    const Progression p = song.Chords(88, kChordsD, up);
    Mml(shaku, song.Bar(88), kMelodyD, Voice{up, 106, 7, 4, true, 10});
    Comp(guitar, PowerChords(p), "X.....X.....X...", bar, 41, 60, 3, 80);
    Bass(bass, p, "R.....R.....R...", bar, 29, 96);
    Pad(choir, p, 53, 73, 4, 70);
    Arp(koto, p, "0..1..2.3..2..1.", bar, 60, 56, 80);
    Mml(taiko, song.Bar(88), "o3 v100 c4. c4. c4 | c4. c4. c8 c8", Voice{0, 100});
    Mml(taiko, song.Bar(90), "o3 v100 c4. c4. c4 | c4. c4. c8 c8", Voice{0, 100});
    Mml(taiko, song.Bar(92), "o3 v100 c4. c4. c4 | c4. c4. c8 c8", Voice{0, 100});
    Mml(taiko, song.Bar(94), "o3 v100 c4. c4. c4 | c8 c8 c8 c8 c16 c16 c16 c16 c4", Voice{0, 100});
    crash(88);
    stab(88, up);
    groove(88, 7, kTresillo);
    groove(95, 1, kFill);
  }

  // Ending: the riff once more and a climb through C, D and B; then, instead of a last blow, a
  // quiet phrase on E that slows and fades, so that the silence after it (a game may outlast the
  // tune) sounds meant.
  {
    song.Section(96, "Ending", guitar);
    song.Section(100, "Climb", strings);
    const int up = 1;
    const Progression p = song.Chords(96, kChordsEnd, up);
    Comp(guitar, PowerChords(p), "X.xx.xX.xx.xX.x.", bar, 41, 60, 3, 92);
    Bass(bass, p, "R.RR.RR.RR.RR.R.", bar, 29, 104);
    Pad(choir, p, 53, 73, 4, 80);
    level(guitar, 96, 120);
    level(guitar, 100, 96);
    level(strings, 100, 80);
    level(strings, 104, 56);
    Mml(strings, song.Bar(100), "o5 l8 e4 g4 >c4 e4 | d2 f+2 | ~d+1 | ^1", Voice{up, 104, 8});
    Mml(brass, song.Bar(100), "o4 l8 e4 g4 >c4 e4 | d2 f+2 | ~d+1 | ^1", Voice{up, 90, 7});
    Mml(shaku, song.Bar(100), "o5 r1 | r1 | ~b1 | ^1", Voice{up, 96, 7, 4, true, 10});
    Mml(timpani, song.Bar(102), "o2 v84 b1%32 | v76 b1%32", Voice{up});
    crash(96);
    crash(100);
    groove(96, 4, kMetal);
    groove(100, 2, kDouble, 90);
    groove(102, 2, kHalfTime, 70);

    song.Section(104, "Coda", shaku);
    const Progression coda = song.Chords(104, "Em | Em | Em:8", up);
    song.conductor().Tempo(song.Bar(104), 150);
    song.conductor().Tempo(song.Bar(105), 136);
    song.conductor().Tempo(song.Bar(106), 120);
    Mml(shaku, song.Bar(104), "o5 l8 b2 a4 f4 | ~e2. f8 e8 | e1 ^1", Voice{up, 92, 7, 4, true, 6});
    Run(koto, song.Bar(104), Scale(5, {0, 1, 5, 7, 8}), 89, 65, 120, 64);
    Mml(koto, song.Bar(106), "o4 [eb>eg]1", Voice{up, 60});
    Pad(choir, coda, 52, 71, 4, 60);
    Pad(strings, coda, 52, 71, 3, 56);
    Bass(bass, coda, "R-------", bar, 28, 70);
    Mml(timpani, song.Bar(104), "o2 v70 e1%32 | v56 e2%32 r2", Voice{up});
    Mml(taiko, song.Bar(104), "o3 v70 c4 r2. | r1 | v56 c4");
    for (Track* t : {&shaku, &strings, &bass, &choir, &koto})
      Ramp(*t, song.Bar(106), 2 * bar - song.beat(), 127, 24);
  }

  return song.Encode(song.beat());
}

}  // namespace tunes

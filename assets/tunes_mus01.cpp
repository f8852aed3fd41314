// 鬼簡: a light, playful tune in D major on the yo scale (D E G A B). Shakuhachi and koto trade
// the tune over pizzicato, a fingered bass and a soft kit; the last third steps up to E.
//
// Intro 4 | A 8 | A' 8 (koto) | B 8 | break 4 (shamisen, taiko) | A'' 8 (tutti) |
// bridge 8 | B' 8 (in E) | A''' 8 (in E) | ending 3 + coda 4: 71 bars at 112 bpm, slowing in
// the coda, about 2:35.
#include "assets/tunes_score.h"
#include "assets/tunes_songs.h"

namespace tunes {
namespace {

using namespace gm;

const char kChordsA[] = "D | Bm | G | A | D | Bm | Em7:2 A:2 | D";
const char kChordsB[] = "G | A | F#m | Bm | G | A | D/F#:2 G:2 | Asus4:2 A:2";
const char kChordsBridge[] = "Em7 | A7sus4:2 A:2 | Dmaj7 | Bm7 | Gmaj7 | F#m7 | Em7 | Asus4:2 B:2";

const char kMelodyA[] =
    "o5 l8 d e a4 b a e d | <b4. >d e d <b a | b >d e g ~a4 g e | e2 r <a b >d |"
    "e d e a ~b4 a b | >d4 <b a b4 a e | g e d e a g e d | d2. r4";

// The tune's second half the last time round: it turns upwards and closes on the high tonic.
const char kMelodyA2Last[] =
    "o5 l8 e d e a ~b4 >d4 | l12 d e d l8 <b a b4 a4 | g4 e4 a4 ~b4 | >d2. r4";

// The same tune as the koto plays it: notes instead of long tones, which a koto cannot hold.
const char kMelodyAKoto[] =
    "o5 l8 d e a8. b16 a e d <b | b >d e d16 e16 d <b a b | b >d e g a16 b16 a g e |"
    "e c+ <a >c+ e4 d e | d e a b16 >d16 e d <b a | >d e16 d16 <b a b >d <b a |"
    "g e d e16 g16 a b a e | d e16 d16 <a b >d4 r4";

const char kMelodyB[] =
    "o5 l8 ~b2 a g a b | ~a4. e e4 d e | f+4. e f+ a b >c+ | d2 c+ <b a f+ |"
    "g4 a b >d4 <b4 | ~>e4. d c+ <b a >c+ | d4 <a4 b4 >d4 | d4 e d c+4 <a4";

const char kMelodyBridge[] =
    "o5 l8 b4. a g4 e4 | d4. e c+4 <a4 | >f+4. e d4 a4 | b4. a f+4 d4 |"
    "g4 a b >d4 f+4 | e4. c+ <a4 f+4 | g4 f+ e d4 e4 | d4 e4 ~f+2";

const DrumPattern kGrooveA = {
    {kKick, "X.......x.x....."},
    {kSideStick, "....x.......x..."},
    {kClosedHat, "x.o.x.o.x.o.x.o."},
    {kMaracas, ".g.g.g.g.g.g.g.g"},
    {kHighWoodBlock, "................|..............o.|................|.........o...o.."},
};
const DrumPattern kGrooveB = {
    {kKick, "X.....x.x.......|X.....x.x...x..."},
    {kSnare, "....x.......x..."},
    {kClosedHat, "x.o.x.o.x.o.x.o."},
    {kTambourine, "....x.......x..."},
    {kMaracas, ".g.g.g.g.g.g.g.g"},
};
const DrumPattern kGrooveHalf = {
    {kKick, "X.........x....."},
    {kSideStick, "........x......."},
    {kClosedHat, "o...o...o...o..."},
    {kTriangle, "x...............|........x......."},
};
const DrumPattern kGrooveBreak = {
    {kKick, "X.......X.......|X.......X...x..."},
    {kClap, "....x.......x..."},
    {kMaracas, "gogogogogogogogo"},
    {kLowWoodBlock, "..x...x...x..x.."},
};
const DrumPattern kFill = {
    {kKick, "X.......x......."},      {kSnare, "....x...g.g.xoxx"},
    {kHighTom, "........x......."},   {kHighMidTom, "..........x....."},
    {kLowTom, "............x..."},    {kHighFloorTom, "..............x."},
    {kClosedHat, "x.o.x.o........."},
};
const DrumPattern kShakerOnly = {
    {kMaracas, ".g.g.g.g.g.g.g.g"},
    {kHighWoodBlock, "x.......x..o...."},
};

}  // namespace

std::vector<std::uint8_t> ComposeMus01() {
  Song song("Mikiwame 1", 112);
  Track& shaku = song.Part("Shakuhachi", 0, kShakuhachi, 127, 54, 70);
  Track& koto = song.Part("Koto", 1, kKoto, 127, 82, 60);
  Track& shami = song.Part("Shamisen", 2, kShamisen, 127, 38, 40);
  Track& pizz = song.Part("Pizzicato", 3, kPizzicato, 90, 72, 50);
  Track& strings = song.Part("Strings", 4, kStrings, 50, 64, 80, 20);
  Track& bass = song.Part("Fingered bass", 5, kFingeredBass, 84, 64, 20);
  Track& flute = song.Part("Flute", 6, kFlute, 96, 70, 70);
  Track& taiko = song.Part("Taiko", 7, kTaiko, 96, 64, 50);
  Track& glock = song.Part("Glockenspiel", 8, kGlockenspiel, 127, 90, 70);
  Track& marimba = song.Part("Marimba", 10, kMarimba, 120, 44, 50);
  Track& drums = song.Part("Drums", 9, 0, 88, 64, 40);

  const Tick bar = song.bar();
  const std::vector<int> yo = Scale(2, {0, 2, 5, 7, 9});
  auto groove = [&](int at, int bars, const DrumPattern& p, int vel = 100) {
    Drums(drums, song.Bar(at), bars, bar, p, vel);
  };
  auto crash = [&](int at) { drums.Note(song.Bar(at), 480, kCrash, 110); };
  // A part's level from a bar on (channel volume).
  auto level = [&](Track& t, int at, int volume) { t.Control(song.Bar(at), 7, volume); };
  Voice lead;
  lead.vibrato = true;
  lead.swell = 10;

  // Intro: a koto glissando and a taiko stroke, then the koto alone over a soft string bed.
  {
    song.Section(0, "Intro", koto);
    const Progression p = song.Chords(0, "Dadd9 | G/D | Dadd9 | Asus4:2 A:2");
    Run(koto, 0, yo, 50, 86, 40, 84);
    Mml(taiko, 0, "o3 v118 c2 r2 | r1 | r1 | v96 c8 c8 r4 c8 c8 v110 c4");
    Mml(koto, song.Bar(1), "o4 l8 d g b >d e4 d <b | d a >d e a4 e d | <a >d e d c+ e <a >c+");
    Pad(strings, p, 57, 74, 4, 54);
    Ramp(strings, 0, 3 * bar, 50, 110);
    groove(1, 2, kShakerOnly);
    groove(3, 1, kFill, 80);
  }

  // A: shakuhachi tune; koto, pizzicato and bass accompany.
  {
    song.Section(4, "A", shaku);
    const Progression p = song.Chords(4, kChordsA);
    Mml(shaku, song.Bar(4), kMelodyA, lead);
    Arp(koto, p, "02132432", bar, 55, 60);
    Comp(pizz, p, ".x.x.x.x", bar, 57, 71, 3, 64);
    Bass(bass, p, "R-.R5-rA", bar, 38, 96, ParseChord("D"));
    crash(4);
    groove(4, 7, kGrooveA);
    groove(11, 1, kFill, 90);
    Mml(taiko, song.Bar(4), "o3 v110 c4 r2. | r1 | r1 | r2 v90 c8 c8 c4");
  }

  // A': the koto takes the tune; strings hold the chords, marimba ticks on the off-beats.
  {
    song.Section(12, "A'", koto);
    const Progression p = song.Chords(12, kChordsA);
    Mml(koto, song.Bar(12), kMelodyAKoto, Voice{0, 110, 7, 4, false, 10});
    Pad(strings, p, 57, 74, 4, 56);
    Ramp(strings, song.Bar(12), bar, 80, 100);
    Arp(marimba, p, "0.2.1.3.0.2.1.3.", bar, 62, 70);
    Bass(bass, p, "R-.R5-rA", bar, 38, 96, ParseChord("G"));
    crash(12);
    DrumPattern a = kGrooveA;
    a.push_back({kTambourine, "....o.......o..."});
    groove(12, 7, a);
    groove(19, 1, kFill, 95);
  }

  // B: the song opens out on IV-V-iii-vi, koto running underneath.
  {
    song.Section(20, "B", shaku);
    const Progression p = song.Chords(20, kChordsB);
    Mml(shaku, song.Bar(20), kMelodyB, lead);
    Pad(strings, p, 55, 74, 4, 66);
    Arp(koto, p, "0123432101234321", bar, 55, 52);
    Comp(pizz, p, "..x...x.", bar, 57, 71, 3, 60);
    Bass(bass, p, "R-R.5-O-", bar, 38, 98);
    crash(20);
    groove(20, 7, kGrooveB);
    groove(27, 1, kFill, 100);
    Mml(taiko, song.Bar(20), "o3 v112 c4 r2. | r1 | r1 | r1 | v112 c4 r2. | r1 | r1 | r2 c8 c8 c4");
  }

  // Break: shamisen calls, taiko answers.
  {
    song.Section(28, "Break", shami);
    const Progression p = song.Chords(28, "D5 | D5 | D5 | Asus4:2 A:2");
    Mml(shami, song.Bar(28),
        "o4 l8 *d r16 d16 a b >*d r <a g | r1 | *d r16 d16 a b >*d e d <b |"
        ">*e d <b a g e d r",
        Voice{0, 110});
    // The drums step back while the shamisen calls.
    level(taiko, 28, 64);
    level(drums, 28, 66);
    level(taiko, 32, 96);
    level(drums, 32, 88);
    Mml(taiko, song.Bar(28),
        "o3 v100 c4 r2. | v112 c8 c8 r4 c8 c16 c16 c4 | v96 c4 r4 c4 r4 | c8 c8 c8 c8 c16 c16 c8 "
        "c4");
    Bass(bass, p, "R...R...", bar, 38, 92);
    groove(28, 3, kGrooveBreak);
    groove(31, 1, kFill, 105);
  }

  // A'': flute and shakuhachi in octaves, shamisen on the off-beats.
  {
    song.Section(32, "A''", shaku);
    const Progression p = song.Chords(32, kChordsA);
    Mml(shaku, song.Bar(32), kMelodyA, lead);
    Mml(flute, song.Bar(32), kMelodyA, Voice{12, 72, 7, 4, true, 10});
    Arp(shami, p, ".2.1.3.1", bar, 62, 66, 60);
    Arp(koto, p, "0123210123432101", bar, 55, 50);
    Arp(marimba, p, "0.2.1.3.0.2.1.3.", bar, 62, 54);
    Pad(strings, p, 57, 74, 4, 58);
    Bass(bass, p, "R-.R5-rA", bar, 38, 100, ParseChord("Em7"));
    crash(32);
    groove(32, 7, kGrooveB);
    groove(39, 1, kFill, 100);
    Mml(taiko, song.Bar(32), "o3 v112 c4 r2. | r1 | r1 | r1 | v112 c4 r2. | r1 | r1 | r2 c8 c8 c4");
  }

  // Bridge: quieter, koto and glockenspiel over a half-time beat.
  {
    song.Section(40, "Bridge", koto);
    const Progression p = song.Chords(40, kChordsBridge);
    Mml(koto, song.Bar(40), kMelodyBridge, Voice{0, 110, 7, 4, false, 10});
    Mml(glock, song.Bar(40), kMelodyBridge, Voice{12, 110});
    Pad(strings, p, 55, 74, 4, 62);
    Bass(bass, p, "R---5---", bar, 38, 90);
    groove(40, 7, kGrooveHalf, 90);
    groove(47, 1, kFill, 100);
    Mml(shaku, song.Bar(44), "o5 r1 | r1 | r1 | r2 ~f+2", lead);
  }

  // B': up a tone to E, everyone in.
  {
    song.Section(48, "B'", shaku);
    const Progression p = song.Chords(48, kChordsB, 2);
    Mml(shaku, song.Bar(48), kMelodyB, Voice{2, 96, 7, 4, true, 10});
    Mml(flute, song.Bar(48), kMelodyB, Voice{14, 70, 7, 4, true, 10});
    Pad(strings, p, 57, 76, 4, 70);
    Arp(koto, p, "0123432101234321", bar, 57, 54);
    Comp(pizz, p, ".x.x.x.x", bar, 59, 73, 3, 62);
    Bass(bass, p, "R-R.5-O-", bar, 40, 100);
    crash(48);
    groove(48, 7, kGrooveB);
    groove(55, 1, kFill, 105);
    Mml(taiko, song.Bar(48),
        "o3 v115 c4 r2. | r1 | r1 | r1 | v115 c4 r2. | r1 | r1 | c8 c8 c8 c8 c4 c4");
  }

  // A''': the tune once more in E with a new close, koto running, shamisen on the off-beats.
  {
    song.Section(56, "A'''", shaku);
    const Progression p = song.Chords(56, kChordsA, 2);
    const std::string firstHalf =
        std::string(kMelodyA).substr(0, std::string(kMelodyA).find("e d e a ~b4 a b"));
    Mml(shaku, Mml(shaku, song.Bar(56), firstHalf, Voice{2, 98, 7, 4, true, 10}), kMelodyA2Last,
        Voice{2, 98, 7, 4, true, 10});
    Mml(flute, Mml(flute, song.Bar(56), firstHalf, Voice{14, 72, 7, 4, true, 10}), kMelodyA2Last,
        Voice{14, 72, 7, 4, true, 10});
    Arp(koto, p, "0123210123432101", bar, 57, 52);
    Arp(shami, p, ".2.1.3.1", bar, 64, 64, 60);
    Arp(marimba, p, "0.2.1.3.0.2.1.3.", bar, 64, 54);
    Pad(strings, p, 57, 76, 4, 64);
    Bass(bass, p, "R-.R5-rA", bar, 40, 100, ParseChord("E"));
    crash(56);
    DrumPattern b = kGrooveB;
    b.push_back({kOpenHat, "..............x."});
    groove(56, 7, b);
    groove(63, 1, kFill, 105);
  }

  // Ending: the intro figure in E and a koto sweep, then a quiet last phrase that slows and
  // fades on the home chord, so that the silence after it (a game may outlast the tune) sounds
  // meant.
  {
    song.Section(64, "Ending", shaku);
    const Progression p = song.Chords(64, "Dadd9 | G/D | Dadd9", 2);
    Mml(koto, song.Bar(64), "o4 l8 d a >d e a4 e d | <d g b >d e4 d <b | d a >d e a2",
        Voice{2, 84});
    Mml(shaku, song.Bar(64), "o5 l8 ~a2. b a | b4 a g e4 g4 | ~a1", Voice{2, 94, 7, 4, true, 10});
    Pad(strings, p, 57, 76, 4, 64);
    Bass(bass, p, "R-------", bar, 40, 88);
    groove(64, 2, kGrooveHalf, 90);
    Drums(drums, song.Bar(66), 1, bar, kShakerOnly, 80);
    Run(koto, song.Bar(66) + 2 * song.beat(), Scale(4, {0, 2, 5, 7, 9}), 64, 88, 40, 72);
    Mml(taiko, song.Bar(66), "o3 v84 c4 r2 v70 c8 c8");

    const Progression coda = song.Chords(67, "G/D | D | D:8", 2);
    song.conductor().Tempo(song.Bar(68), 104);
    song.conductor().Tempo(song.Bar(69), 92);
    Mml(shaku, song.Bar(67), "o5 l8 b4. a g4 e4 | ~f+2 e4 d4 | d1 ^1", Voice{2, 84, 7, 4, true, 6});
    Mml(koto, song.Bar(67), "o4 l8 <g >d g b >d4 <b g | <a >d f+ a >d4 <a f+ | [<da>df+]1",
        Voice{2, 70});
    Pad(strings, coda, 57, 76, 4, 56);
    Bass(bass, coda, "R-------", bar, 40, 76);
    Mml(pizz, song.Bar(67), "o4 r1 | r1 | [da>d]4", Voice{2, 60});
    drums.Note(song.Bar(69), 480, kTriangle, 60);
    for (Track* t : {&shaku, &strings, &bass, &koto})
      Ramp(*t, song.Bar(69), 2 * bar - song.beat(), 127, 24);
  }

  return song.Encode(song.beat());
}

}  // namespace tunes

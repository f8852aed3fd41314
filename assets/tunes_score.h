// A small score language for writing the tunes: melodies in MML, chord progressions by symbol,
// and pattern helpers for bass, pads, arpeggios and drums that follow a progression.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "assets/tunes_smf.h"

namespace tunes {

// General MIDI programs (0-based) and drum keys used by the tunes.
namespace gm {
enum Program {
  kPiano = 0,
  kCelesta = 8,
  kGlockenspiel = 9,
  kMusicBox = 10,
  kVibraphone = 11,
  kMarimba = 12,
  kXylophone = 13,
  kTubularBells = 14,
  kOverdriveGuitar = 29,
  kDistortionGuitar = 30,
  kFingeredBass = 33,
  kPickedBass = 34,
  kSynthBass1 = 38,
  kSynthBass2 = 39,
  kTremoloStrings = 44,
  kPizzicato = 45,
  kTimpani = 47,
  kStrings = 48,
  kSlowStrings = 49,
  kSynthStrings = 50,
  kChoir = 52,
  kOrchestraHit = 55,
  kTrumpet = 56,
  kTrombone = 57,
  kFrenchHorn = 60,
  kBrass = 61,
  kSynthBrass = 62,
  kPiccolo = 72,
  kFlute = 73,
  kPanFlute = 75,
  kShakuhachi = 77,
  kWhistle = 78,
  kSquareLead = 80,
  kSawLead = 81,
  kWarmPad = 89,
  kBanjo = 105,
  kShamisen = 106,
  kKoto = 107,
  kKalimba = 108,
  kTaiko = 116,
  kMelodicTom = 117,
};
enum Drum {
  kKick2 = 35,
  kKick = 36,
  kSideStick = 37,
  kSnare = 38,
  kClap = 39,
  kSnare2 = 40,
  kLowFloorTom = 41,
  kClosedHat = 42,
  kHighFloorTom = 43,
  kPedalHat = 44,
  kLowTom = 45,
  kOpenHat = 46,
  kLowMidTom = 47,
  kHighMidTom = 48,
  kCrash = 49,
  kHighTom = 50,
  kRide = 51,
  kChina = 52,
  kRideBell = 53,
  kTambourine = 54,
  kSplash = 55,
  kCowbell = 56,
  kCrash2 = 57,
  kHighBongo = 60,
  kLowBongo = 61,
  kMuteConga = 62,
  kOpenConga = 63,
  kLowConga = 64,
  kCabasa = 69,
  kMaracas = 70,
  kClaves = 75,
  kHighWoodBlock = 76,
  kLowWoodBlock = 77,
  kTriangle = 81,
};
}  // namespace gm

struct Chord {
  int root = 0;            // pitch class, 0 = C
  int bass = 0;            // pitch class of the lowest note (differs from root for a slash chord)
  std::vector<int> tones;  // pitch classes: root, then the rest in stacking order
};

// "C", "F#m", "Bb7", "Em7", "Gmaj7", "Dsus4", "Asus2", "E5", "Cadd9", "Bdim", "C/E", "Am/G".
Chord ParseChord(const std::string& symbol, int transpose = 0);

struct ChordSpan {
  Tick start, length;
  Chord chord;
};
using Progression = std::vector<ChordSpan>;

// Symbols separated by spaces, one bar each, or "G:2" for a length in beats; '|' is ignored.
Progression ParseProgression(const std::string& text, Tick start, Tick beat, int beatsPerBar,
                             int transpose = 0);
Tick EndOf(const Progression& p);
const Chord& ChordAt(const Progression& p, Tick tick);
// The same progression as bare roots and fifths, for power chords.
Progression PowerChords(Progression p);

// How an MML line is played.
struct Voice {
  int transpose = 0;
  int velocity = 90;     // until a 'v' command
  int gate = 7;          // eighths of a note that sound, until a 'q' command
  int humanize = 4;      // +- velocity wobble
  bool vibrato = false;  // modulation wheel swells on long notes
  // Phrase shaping: the velocity rises by up to `swell` towards the middle of each phrase of
  // `phraseBeats` and falls back by as much at its end, so a line breathes instead of sitting
  // on one level.
  int swell = 0;
  int phraseBeats = 8;
};

// MML: o<n> octave (o4 c = middle C), < >, l<len> default length, c d e f g a b with + # or -,
// length (1 2 4 8 16 32, 3 6 12 24 for triplets) and dots, r rest, ^<len> tie, v<vel>,
// q<1-8> gate, '~' scoops the next note up from a semitone below, '*' accents it,
// [ceg]<len> a chord, %<len> after a length repeats the note at that rate (rolls, tremolo).
// Spaces and '|' are ignored. Returns the tick after the last note.
Tick Mml(Track& track, Tick start, const std::string& text, const Voice& voice = {});

// Steps per bar are the length of each '|'-separated segment; a pattern of several segments
// runs over that many bars and repeats. 'X' accent, 'x' normal, 'o' soft, 'g' ghost, '.' rest.
struct DrumLine {
  int key;
  std::string steps;
};
using DrumPattern = std::vector<DrumLine>;
void Drums(Track& track, Tick start, int bars, Tick barTicks, const DrumPattern& pattern,
           int velocityPercent = 100);

// Bass on the chords, pattern per bar: R root, O root an octave up, 5 fifth, 3 third, 7 seventh
// (minor seventh if the chord has none), A approach (a semitone below the next step's root),
// lowercase letters softer, '-' hold, '.' rest. Roots sit in [lowKey, lowKey + 11]. `next` is
// the chord that follows the progression, which an approach at its very end leads into (none:
// the last chord).
void Bass(Track& track, const Progression& p, const std::string& pattern, Tick barTicks, int lowKey,
          int velocity, const Chord& next = {});

// Sustained chords, each voiced close to the previous one within [low, high].
void Pad(Track& track, const Progression& p, int low, int high, int notes, int velocity);

// Chord strikes on a rhythm per bar: 'X' accent, 'x' strike, '-' hold, '.' rest.
void Comp(Track& track, const Progression& p, const std::string& rhythm, Tick barTicks, int low,
          int high, int notes, int velocity);

// Broken chords, pattern per bar: digits 0-9 pick chord tones upwards from lowKey, '-' hold,
// '.' rest.
void Arp(Track& track, const Progression& p, const std::string& pattern, Tick barTicks, int lowKey,
         int velocity, int gatePercent = 90);

// A run over the scale from one key to another (koto glissandi, flourishes): every scale key
// between them, inclusive, `step` apart.
Tick Run(Track& track, Tick start, const std::vector<int>& scale, int fromKey, int toKey, Tick step,
         int velocity);

// A controller ramp (expression 11 by default), in sixteenth steps.
void Ramp(Track& track, Tick start, Tick length, int from, int to, int controller = 11);

// Scales as pitch classes, from their tonic.
std::vector<int> Scale(int tonic, std::initializer_list<int> steps);

class Song {
 public:
  Song(const std::string& title, double bpm, int beatsPerBar = 4);

  // A part on its own channel, set up at tick 0.
  Track& Part(const std::string& name, int channel, int program, int volume, int pan, int reverb,
              int chorus = 0);
  Track& conductor() { return tracks_.front(); }
  // A marker "name: lead" where a section starts, naming the part that carries the tune there;
  // the render check measures that part against the others section by section.
  void Section(double atBar, const std::string& name, const Track& lead);

  Tick beat() const { return kTicksPerQuarter; }
  Tick bar() const { return static_cast<Tick>(beatsPerBar_) * kTicksPerQuarter; }
  Tick Bar(double bars) const { return static_cast<Tick>(bars * bar() + 0.5); }
  int beatsPerBar() const { return beatsPerBar_; }

  Progression Chords(double atBar, const std::string& text, int transpose = 0) const {
    return ParseProgression(text, Bar(atBar), beat(), beatsPerBar_, transpose);
  }

  // Every track ends `tail` ticks after the last note.
  std::vector<std::uint8_t> Encode(Tick tail) const;

 private:
  int beatsPerBar_;
  std::deque<Track> tracks_;
};

}  // namespace tunes

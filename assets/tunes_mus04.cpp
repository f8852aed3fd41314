// The all-clear fanfare: four bars of trumpets and brass in D major with timpani, taiko and a
// koto sweep into the last chord, about ten seconds. The game stands still while it plays, so it
// stops soon after its last chord.
#include "assets/tunes_score.h"
#include "assets/tunes_songs.h"

namespace tunes {
namespace {

using namespace gm;

// A bare symbol fills its whole bar and ":2" takes two beats, so the text comes to exactly four
// bars and the closing A leads into the D chord at bar 4.
const char kChords[] = "D | G:2 A:2 | Bm:2 G:2 | A";
// Under l12 an unmarked note is a third of a beat. The first bar adds up as one beat of triplets,
// then 1.5, 0.5 and 1 beats. Octave shifts carry over from bar to bar, so keep them balanced when
// editing.
const char kCall[] =
    "o5 l12 a a a >d4. <a8 >d4 | <b4. >d8 c+4 <a4 | b4. a8 g4 b4 |"
    ">c+8. <b16 >c+8. d16 e4 <a12 b12 >c+12";

// The snare has one segment for each of the four bars, the last climbing from ghost strokes to
// accents; the kick's single segment repeats in every bar.
const DrumPattern kMarch = {
    {kSnare, "x..x..x.x.x.x...|x..x..x.x.x.x.xx|x..x..x.x.x.x...|gogogogoxoxoxxXX"},
    {kKick, "X.......X......."},
};

}  // namespace

std::vector<std::uint8_t> ComposeMus04() {
  Song song("Mikiwame all clear", 112);
  Track& trumpet = song.Part("Trumpet", 0, kTrumpet, 127, 60, 60);
  Track& brass = song.Part("Brass", 1, kBrass, 92, 72, 60);
  Track& horns = song.Part("French horn", 2, kFrenchHorn, 64, 50, 70);
  Track& trombone = song.Part("Trombone", 3, kTrombone, 96, 64, 50);
  Track& strings = song.Part("Strings", 4, kStrings, 60, 76, 70, 20);
  Track& koto = song.Part("Koto", 5, kKoto, 100, 88, 60);
  Track& glock = song.Part("Glockenspiel", 6, kGlockenspiel, 127, 40, 70);
  Track& taiko = song.Part("Taiko", 7, kTaiko, 80, 64, 50);
  Track& shaku = song.Part("Shakuhachi", 8, kShakuhachi, 92, 44, 70);
  Track& timpani = song.Part("Timpani", 10, kTimpani, 84, 64, 60);
  Track& drums = song.Part("Drums", 9, 0, 84, 64, 50);

  const Tick bar = song.bar();
  const Progression p = song.Chords(0, kChords);
  song.Section(0, "Fanfare", trumpet);

  Mml(trumpet, 0, kCall, Voice{0, 116, 7, 3});
  Mml(glock, 0, kCall, Voice{12, 90, 6, 3});
  Comp(brass, p, "X-----x-X-----x-", bar, 54, 69, 3, 88);
  Pad(horns, p, 50, 65, 3, 72);
  Pad(strings, p, 55, 74, 4, 60);
  // The ramp's final value falls on the tick where the last chord starts, so that chord plays at
  // full expression.
  Ramp(strings, 0, 4 * bar, 90, 127);
  Bass(trombone, p, "R-----R-R---5---", bar, 38, 96);
  Mml(timpani, 0, "o2 v112 d4 r4 a4 r4 | g4 r4 a4 r4 | b4 r4 g4 r4 | v90 a2%32 v110 a4 a4");
  Mml(taiko, 0,
      "o3 v116 c4 r2 c8 c8 | c4 r2 c8 c8 | c4 r2 c8 c8 | c8 c8 c8 c8 c16 c16 c16 c16 c8 c8");
  Mml(shaku, song.Bar(2), "o5 r2 ~a2 | ~b2 ~>c+2", Voice{0, 92, 7, 3, true});
  // Starts halfway through the last bar. D, E, F#, A and B between keys 62 and 86 make eleven
  // notes, the last one beginning 400 ticks into the run.
  Run(koto, song.Bar(3) + 2 * song.beat(), Scale(2, {0, 2, 4, 7, 9}), 62, 86, 40, 86);
  Drums(drums, 0, 4, bar, kMarch);
  drums.Note(0, 480, kCrash, 116);

  // The last chord: everyone together, two beats, then silence.
  const Tick end = song.Bar(4);
  Mml(trumpet, end, "o6 d2", Voice{0, 116, 8});
  Mml(glock, end, "o7 d2", Voice{0, 70, 8});
  Mml(brass, end, "o4 [f+a>d]2", Voice{0, 108, 8});
  Mml(horns, end, "o3 [a>df+]2", Voice{0, 96, 8});
  Mml(strings, end, "o4 [df+a>d]2", Voice{0, 104, 8});
  Mml(trombone, end, "o2 [d>d]2", Voice{0, 108, 8});
  Mml(shaku, end, "o6 d2", Voice{0, 100, 8});
  Mml(koto, end, "o4 [da>df+]2", Voice{0, 104});
  Mml(timpani, end, "o2 d4", Voice{0, 124});
  Mml(taiko, end, "o3 v124 c4");
  drums.Note(end, 480, kCrash, 124);
  drums.Note(end, 240, kKick, 120);

  return song.Encode(song.beat() / 2);
}

}  // namespace tunes

/*
 * Turns short text notations into timed notes and controller changes on tracks. Chord symbols
 * become a progression of back-to-back spans, which the bass, strike and arpeggio writers look up
 * by tick while the pad writer walks it span by span. A melody line is read left to right with a
 * running octave, length, velocity and gate, and each note is held back until what follows it is
 * known. A song owns its tracks, the first of which carries tempo and section markers; parts are
 * created and filled first, then encoded with one common end.
 */
#include "assets/tunes_score.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>

namespace tunes {
namespace {

// The % operator keeps the sign of a negative value, so 12 is added before the second reduction:
// -31 gives -7, then 5.
int Mod12(int v) {
  return ((v % 12) + 12) % 12;
}

// A fixed wobble from the note's place, so a tune is the same on every build.
int Wobble(Tick tick, int key, int range) {
  if (range <= 0) return 0;
  std::uint32_t h = tick * 2654435761u ^ static_cast<std::uint32_t>(key) * 40503u;
  h ^= h >> 15;
  h *= 2246822519u;
  h ^= h >> 13;
  // The remainder runs from 0 to 2 * range, so a range of 4 gives -4 to 4.
  return static_cast<int>(h % static_cast<std::uint32_t>(2 * range + 1)) - range;
}

// Accepts either case. Any other character throws, which is also how an unknown command in a
// melody line is caught.
int PitchClass(char letter) {
  switch (std::tolower(static_cast<unsigned char>(letter))) {
    case 'c':
      return 0;
    case 'd':
      return 2;
    case 'e':
      return 4;
    case 'f':
      return 5;
    case 'g':
      return 7;
    case 'a':
      return 9;
    case 'b':
      return 11;
  }
  throw std::invalid_argument(std::string("bad note name at '") + letter + "'");
}

std::string Strip(const std::string& s) {
  std::string out;
  for (char c : s)
    if (!std::isspace(static_cast<unsigned char>(c))) out += c;
  return out;
}

std::vector<std::string> Segments(const std::string& s) {
  std::vector<std::string> out(1);
  for (char c : Strip(s)) {
    if (c == '|')
      out.emplace_back();
    else
      out.back() += c;
  }
  // Empty segments are dropped, so a leading, trailing or doubled bar line does not add a silent
  // bar.
  out.erase(std::remove(out.begin(), out.end(), std::string()), out.end());
  return out;
}

// Keys of the chord within [low, high], `notes` of them, closest to `previous`. Every tone
// sounds when there is room (the fifth goes first when there is not); spare voices double.
std::vector<int> VoiceChord(const Chord& chord, int low, int high, int notes,
                            const std::vector<int>& previous) {
  std::vector<int> required = chord.tones;
  // Index 2 holds the fifth in the four- and five-note chords of ParseChord. With three voices, a
  // C7 of 0, 4, 7, 10 keeps 0, 4 and 10.
  if (static_cast<int>(required.size()) > notes && required.size() >= 4)
    required.erase(required.begin() + 2);
  // If there are still too many tones, the later ones go: a ninth chord in three voices loses its
  // fifth above and its ninth here.
  if (static_cast<int>(required.size()) > notes) required.resize(notes);
  std::vector<int> candidates;
  for (int k = low; k <= high; ++k)
    if (std::find(chord.tones.begin(), chord.tones.end(), Mod12(k)) != chord.tones.end())
      candidates.push_back(k);
  const int centre = (low + high) / 2;
  std::vector<int> best, pick;
  long bestCost = LONG_MAX;
  // Tries every set of `notes` candidates. The candidates ascend and each level starts after the
  // last pick, so a set is in rising order, has no repeated key, and its front and back are the
  // lowest and highest notes.
  std::function<void(std::size_t)> search = [&](std::size_t from) {
    if (static_cast<int>(pick.size()) == notes) {
      for (int pc : required)
        if (std::none_of(pick.begin(), pick.end(), [&](int k) { return Mod12(k) == pc; })) return;
      const int spread = pick.back() - pick.front();
      if (spread > 19) return;
      long cost = spread;
      // Each semitone a voice moves costs four times as much as a semitone of spread, so smooth
      // movement wins over compactness. Without a previous chord of the same size, the distance
      // from the middle of the range counts instead. For a first D chord in 54..69 with three
      // voices, 57 62 66 has spread 9 and midpoint 61, equal to the centre, so it costs 9 and
      // beats 54 62 69 at 15.
      if (previous.size() == pick.size()) {
        for (std::size_t j = 0; j < pick.size(); ++j) cost += 4L * std::abs(pick[j] - previous[j]);
      } else {
        cost += 4L * std::abs((pick.front() + pick.back()) / 2 - centre);
      }
      // A second at the bottom of a chord sounds muddy.
      if (pick.size() > 1 && pick[1] - pick[0] < 3) cost += 20;
      // The strict comparison keeps the first set found on a tie, which makes the result
      // repeatable.
      if (cost < bestCost) {
        bestCost = cost;
        best = pick;
      }
      return;
    }
    for (std::size_t i = from; i < candidates.size(); ++i) {
      pick.push_back(candidates[i]);
      search(i + 1);
      pick.pop_back();
    }
  };
  search(0);
  // A bare fifth may not offer enough keys in a narrow range: use fewer voices.
  if (best.empty() && notes > 2) return VoiceChord(chord, low, high, notes - 1, previous);
  if (best.empty()) {
    throw std::invalid_argument("chord with root " + std::to_string(chord.root) + " does not fit " +
                                std::to_string(low) + ".." + std::to_string(high));
  }
  return best;
}

}  // namespace

// Splits a symbol into root, quality and optional slash bass. "Am/G" gives root 9, tones 9, 0, 4
// and bass 7. The quality must match a table entry exactly, or the call throws.
Chord ParseChord(const std::string& symbol, int transpose) {
  static const std::map<std::string, std::vector<int>> kQualities = {
      {"", {0, 4, 7}},
      {"m", {0, 3, 7}},
      {"7", {0, 4, 7, 10}},
      {"m7", {0, 3, 7, 10}},
      {"maj7", {0, 4, 7, 11}},
      {"sus4", {0, 5, 7}},
      {"sus2", {0, 2, 7}},
      {"7sus4", {0, 5, 7, 10}},
      {"5", {0, 7}},
      {"add9", {0, 4, 7, 2}},
      {"madd9", {0, 3, 7, 2}},
      {"dim", {0, 3, 6}},
      {"aug", {0, 4, 8}},
      {"6", {0, 4, 7, 9}},
      {"m6", {0, 3, 7, 9}},
      {"9", {0, 4, 7, 10, 2}},
      {"m9", {0, 3, 7, 10, 2}},
      {"m7b5", {0, 3, 6, 10}},
      {"maj9", {0, 4, 7, 11, 2}},
  };
  if (symbol.empty()) throw std::invalid_argument("empty chord");
  std::size_t i = 0;
  // Reads one note name and moves `i` past it. Root and slash bass both go through here, so they
  // are transposed alike. A 'b' right after the letter is always a flat.
  auto readNote = [&]() {
    int pc = PitchClass(symbol[i++]);
    if (i < symbol.size() && symbol[i] == '#')
      pc += 1, ++i;
    else if (i < symbol.size() && symbol[i] == 'b')
      pc -= 1, ++i;
    return Mod12(pc + transpose);
  };
  Chord c;
  c.root = readNote();
  const std::size_t slash = symbol.find('/', i);
  const std::string quality =
      symbol.substr(i, slash == std::string::npos ? std::string::npos : slash - i);
  const auto q = kQualities.find(quality);
  if (q == kQualities.end()) throw std::invalid_argument("unknown chord " + symbol);
  // The table's order is kept rather than sorted, because others index into it: Bass takes
  // tones[1] as the third and VoiceChord drops tones[2] as the fifth.
  for (int step : q->second) c.tones.push_back(Mod12(c.root + step));
  c.bass = c.root;
  if (slash != std::string::npos) {
    i = slash + 1;
    c.bass = readNote();
  }
  return c;
}

Progression ParseProgression(const std::string& text, Tick start, Tick beat, int beatsPerBar,
                             int transpose) {
  Progression p;
  std::string spaced = text;
  // Bar lines are only for the eye: nothing checks that the lengths between two of them fill a
  // bar.
  std::replace(spaced.begin(), spaced.end(), '|', ' ');
  std::istringstream in(spaced);
  std::string token;
  Tick at = start;
  while (in >> token) {
    Tick length = beat * static_cast<Tick>(beatsPerBar);
    const std::size_t colon = token.find(':');
    if (colon != std::string::npos) {
      // The count may be a fraction, so "G:1.5" lasts a beat and a half, cut down to a whole tick.
      length = static_cast<Tick>(std::stod(token.substr(colon + 1)) * beat);
      token = token.substr(0, colon);
    }
    p.push_back({at, length, ParseChord(token, transpose)});
    // Each span starts where the one before it ends, which EndOf and ChordAt rely on.
    at += length;
  }
  return p;
}

Tick EndOf(const Progression& p) {
  return p.empty() ? 0 : p.back().start + p.back().length;
}

// Spans include their start and exclude their end, so a tick on a boundary belongs to the later
// chord. Ticks outside the progression get the first or last chord. The result refers into `p`,
// which must outlive it.
const Chord& ChordAt(const Progression& p, Tick tick) {
  for (const ChordSpan& s : p)
    if (tick >= s.start && tick < s.start + s.length) return s.chord;
  if (p.empty()) throw std::invalid_argument("empty progression");
  return tick < p.front().start ? p.front().chord : p.back().chord;
}

Progression PowerChords(Progression p) {
  // Only the tones change. The bass stays, so a slash chord still gives its own low note to Bass.
  for (ChordSpan& s : p) s.chord.tones = {s.chord.root, Mod12(s.chord.root + 7)};
  return p;
}

namespace {
Tick PlayMml(Track& track, Tick start, const std::string& text, const Voice& voice);
}  // namespace

// Adds the whole line to a parse error, since the inner message names only the offending
// character.
Tick Mml(Track& track, Tick start, const std::string& text, const Voice& voice) {
  try {
    return PlayMml(track, start, text, voice);
  } catch (const std::invalid_argument& e) {
    throw std::invalid_argument(std::string(e.what()) + " in \"" + text + "\"");
  }
}

namespace {

// Each note or chord waits in `pending` until the next note, rest or end of text, because a '^'
// may still lengthen it. Flush then works out velocity, gate, scoop and vibrato from the final
// length.
Tick PlayMml(Track& track, Tick start, const std::string& text, const Voice& voice) {
  int octave = 4;
  Tick defaultLength = kTicksPerQuarter;
  int velocity = voice.velocity;
  int gate = voice.gate;
  Tick at = start;
  std::size_t i = 0;

  struct Pending {
    std::vector<int> keys;
    Tick start = 0, length = 0;
    int velocity = 0, gate = 8;
    bool scoop = false;
    bool active = false;
    Tick roll = 0;  // repeat every `roll` ticks (drum rolls, tremolo)
  } pending;
  bool scoopNext = false, accentNext = false;

  // Without a digit at the cursor the fallback comes back and nothing is consumed, so a bare 'o'
  // or 'v' leaves its setting unchanged.
  auto number = [&](int fallback) {
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return fallback;
    int v = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
      v = v * 10 + (text[i++] - '0');
    return v;
  };
  // Each dot adds half of the previous addition: "4." is 1.5 quarters and "4.." is 1.75. A missing
  // number or 0 means the default length, which dots can also extend.
  auto length = [&]() {
    const int n = number(0);
    Tick len = n ? static_cast<Tick>(4 * kTicksPerQuarter / n) : defaultLength;
    Tick add = len / 2;
    while (i < text.size() && text[i] == '.') len += add, add /= 2, ++i;
    return len;
  };
  // Octave 4 puts c at 12 * 5 = 60. Accidentals are added to the key itself, so "b+" in octave 4
  // is 72, the next octave's c.
  auto pitch = [&](char letter) {
    int key = 12 * (octave + 1) + PitchClass(letter);
    while (i < text.size() && (text[i] == '+' || text[i] == '#' || text[i] == '-'))
      key += text[i++] == '-' ? -1 : 1;
    return key + voice.transpose;
  };
  auto roll = [&]() -> Tick {
    if (i >= text.size() || text[i] != '%') return 0;
    ++i;
    const int n = number(32);
    return static_cast<Tick>(4 * kTicksPerQuarter / std::max(n, 1));
  };
  auto flush = [&]() {
    if (!pending.active) return;
    if (voice.swell) {
      const double phrase = voice.phraseBeats * static_cast<double>(kTicksPerQuarter);
      // Position in the phrase is counted from the start of the line, in 0..1. With a swell of 10
      // the change is about -1 at the phrase start, +10 some 41% of the way in, and close to -10
      // at the end.
      const double pos = std::fmod((pending.start - start) / phrase, 1.0);
      pending.velocity += static_cast<int>(
          std::lround(voice.swell * (2 * std::sin(3.14159265 * (0.15 + 0.85 * pos)) - 1)));
    }
    // A roll fills the written length with separate strikes, each with its own velocity wobble. It
    // returns early, so gate, scoop and vibrato do not apply to it.
    if (pending.roll) {
      for (Tick t = pending.start; t < pending.start + pending.length; t += pending.roll)
        for (int key : pending.keys)
          track.Note(t, pending.roll, key, pending.velocity + Wobble(t, key, voice.humanize + 4));
      pending.active = false;
      return;
    }
    Tick sound = pending.length * static_cast<Tick>(pending.gate) / 8;
    // Keeps a clipped note audible for at least 40 ticks, but never past its written length: 60
    // ticks at gate 1 would give 7 and becomes 40.
    if (pending.gate < 8) sound = std::max<Tick>(sound, std::min<Tick>(pending.length, 40));
    for (int key : pending.keys)
      track.Note(pending.start, sound, key,
                 pending.velocity + Wobble(pending.start, key, voice.humanize));
    if (pending.scoop) {
      // The slide takes at most a third of the note and at most a sixteenth. It starts at -4096,
      // half the downward bend, which is one semitone under the two-semitone range that Song::Part
      // sets.
      const Tick glide = std::min<Tick>(pending.length / 3, kTicksPerQuarter / 4);
      for (Tick t = 0; t <= glide; t += 10)
        track.PitchBend(pending.start + t,
                        -4096 + static_cast<int>(4096 * t / std::max<Tick>(glide, 1)));
      // Steps of 10 may not land exactly on the end of the glide, so the bend is set to zero
      // there; otherwise the channel would stay slightly flat.
      track.PitchBend(pending.start + glide, 0);
    }
    if (voice.vibrato && pending.length >= kTicksPerQuarter * 3 / 2) {
      const Tick from = pending.start + pending.length * 2 / 5;
      Ramp(track, from, pending.start + sound - from, 0, 60, 1);
      track.Control(pending.start + sound, 1, 0);
    }
    pending.active = false;
  };

  while (i < text.size()) {
    const char c = text[i++];
    if (std::isspace(static_cast<unsigned char>(c)) || c == '|') continue;
    switch (c) {
      case 'o':
        octave = number(octave);
        break;
      case '>':
        ++octave;
        break;
      case '<':
        --octave;
        break;
      case 'l':
        // Goes through the same reader as notes, so "l8." makes dotted eighths the default.
        defaultLength = length();
        break;
      case 'v':
        velocity = number(velocity);
        break;
      case 'q':
        gate = std::clamp(number(gate), 1, 8);
        break;
      case '~':
        scoopNext = true;
        break;
      case '*':
        accentNext = true;
        break;
      case '^': {
        // Both the waiting note and the cursor grow, so "c4^8" sounds as one note of 1.5 quarters
        // and the next one starts after it.
        const Tick len = length();
        if (pending.active) pending.length += len;
        at += len;  // after a rest, a tie lengthens the rest
        break;
      }
      case 'r': {
        flush();
        at += length();
        break;
      }
      case '[': {
        flush();
        std::vector<int> keys;
        // Octave shifts inside the brackets are undone afterwards, so "[a>d]" does not raise the
        // notes that follow.
        const int saved = octave;
        while (i < text.size() && text[i] != ']') {
          const char d = text[i++];
          if (d == '>')
            ++octave;
          else if (d == '<')
            --octave;
          else if (!std::isspace(static_cast<unsigned char>(d)))
            keys.push_back(pitch(d));
        }
        ++i;
        octave = saved;
        const Tick len = length();
        // A chord takes the accent but drops a waiting scoop. The length has to be read before
        // this line, because the roll suffix comes after it in the text.
        pending = {keys, at, len, velocity + (accentNext ? 18 : 0), gate, false, true, roll()};
        accentNext = scoopNext = false;
        at += len;
        break;
      }
      default: {
        flush();
        const int key = pitch(c);
        const Tick len = length();
        pending = {{key}, at, len, velocity + (accentNext ? 18 : 0), gate, scoopNext, true, roll()};
        accentNext = scoopNext = false;
        at += len;
        break;
      }
    }
  }
  // The last note has nothing after it to release it.
  flush();
  return at;
}

}  // namespace

void Drums(Track& track, Tick start, int bars, Tick barTicks, const DrumPattern& pattern,
           int velocityPercent) {
  for (const DrumLine& line : pattern) {
    const std::vector<std::string> segs = Segments(line.steps);
    for (int b = 0; b < bars; ++b) {
      // Shorter patterns wrap round, so the text needs at least one non-empty segment.
      const std::string& seg = segs[b % segs.size()];
      // The step comes from this segment's own length, so lines and bars can mix resolutions: 16
      // characters give sixteenths in a 4/4 bar, 12 give triplets.
      const Tick step = barTicks / static_cast<Tick>(seg.size());
      for (std::size_t s = 0; s < seg.size(); ++s) {
        int v = 0;
        switch (seg[s]) {
          case 'X':
            v = 118;
            break;
          case 'x':
            v = 96;
            break;
          case 'o':
            v = 72;
            break;
          case 'g':
            v = 46;
            break;
          default:
            continue;
        }
        // Timed from the bar's start, so rounding in the step length cannot build up across bars.
        const Tick t = start + b * barTicks + static_cast<Tick>(s) * step;
        track.Note(t, std::max<Tick>(step / 2, 30), line.key,
                   (v + Wobble(t, line.key, 4)) * velocityPercent / 100);
      }
    }
  }
}

void Bass(Track& track, const Progression& p, const std::string& pattern, Tick barTicks, int lowKey,
          int velocity, const Chord& next) {
  const std::string pat = Strip(pattern);
  const Tick step = barTicks / static_cast<Tick>(pat.size());
  const Tick begin = p.front().start, end = EndOf(p);
  // R, O and A follow the slash bass, while 5, 3 and 7 count from the chord root. With lowKey 38,
  // C/E gives 40 for R and 48 + 7 = 55 for 5.
  auto rootKey = [&](const Chord& c) { return lowKey + Mod12(c.bass - lowKey); };
  int key = -1, vel = 0;
  Tick noteStart = 0, noteLength = 0;
  auto emit = [&](bool legato) {
    // Sounds nine tenths of the length, so a repeated key is released before it is struck again.
    if (key >= 0) track.Note(noteStart, legato ? noteLength : noteLength * 9 / 10, key, vel);
    key = -1;
  };
  for (Tick t = begin; t < end; t += step) {
    // The pattern counts steps from the start of the progression, not from each chord, and repeats
    // once it runs out.
    const char c = pat[((t - begin) / step) % pat.size()];
    if (c == '-') {
      // A hold after a rest has no note to extend and stays silent.
      if (key >= 0) noteLength += step;
      continue;
    }
    emit(false);
    if (c == '.') continue;
    const Chord& chord = ChordAt(p, t);
    const int root = rootKey(chord);
    const int chordRoot = lowKey + Mod12(chord.root - lowKey);
    switch (std::toupper(static_cast<unsigned char>(c))) {
      case 'R':
        key = root;
        break;
      case 'O':
        key = root + 12;
        break;
      case '5':
        key = chordRoot + 7;
        break;
      case '3':
        // Uses the chord's second tone, so minor gives 3 semitones, major 4, and a sus4 chord its
        // fourth.
        key = chordRoot + Mod12(chord.tones.size() > 1 ? chord.tones[1] - chord.root : 4);
        break;
      case '7': {
        int seventh = 10;
        for (int pc : chord.tones)
          if (Mod12(pc - chord.root) >= 10) seventh = Mod12(pc - chord.root);
        key = chordRoot + seventh;
        break;
      }
      case 'A':
        // Looks one step ahead to find the target. With lowKey 38, approaching an A chord aims at
        // 45 and plays 44.
        key = rootKey(t + step >= end && !next.tones.empty() ? next : ChordAt(p, t + step)) - 1;
        break;
      default:
        throw std::invalid_argument("bad bass step");
    }
    // Lowercase steps play at three quarters, 96 becoming 72. Digits have no case, so they stay at
    // full velocity.
    vel = (std::islower(static_cast<unsigned char>(c)) ? velocity * 3 / 4 : velocity) +
          Wobble(t, key, 4);
    noteStart = t;
    noteLength = step;
  }
  emit(false);
}

void Pad(Track& track, const Progression& p, int low, int high, int notes, int velocity) {
  std::vector<int> previous;
  for (const ChordSpan& s : p) {
    const std::vector<int> keys = VoiceChord(s.chord, low, high, notes, previous);
    // Ending 10 ticks early releases keys shared with the next chord before they start again.
    for (int k : keys) track.Note(s.start, s.length - 10, k, velocity + Wobble(s.start, k, 3));
    previous = keys;
  }
}

void Comp(Track& track, const Progression& p, const std::string& rhythm, Tick barTicks, int low,
          int high, int notes, int velocity) {
  const std::string pat = Strip(rhythm);
  const Tick step = barTicks / static_cast<Tick>(pat.size());
  const Tick begin = p.front().start, end = EndOf(p);
  std::vector<int> previous;
  const Chord* last = nullptr;
  std::vector<int> keys;
  Tick noteStart = 0, noteLength = 0;
  int vel = 0;
  auto emit = [&]() {
    for (int k : keys) track.Note(noteStart, noteLength * 9 / 10, k, vel + Wobble(noteStart, k, 3));
    keys.clear();
  };
  for (Tick t = begin; t < end; t += step) {
    const char c = pat[((t - begin) / step) % pat.size()];
    if (c == '-') {
      if (!keys.empty()) noteLength += step;
      continue;
    }
    emit();
    if (c == '.') continue;
    const Chord& chord = ChordAt(p, t);
    // Compares addresses: ChordAt returns the chord stored in the span, so a new voicing is chosen
    // only when the span changes and every strike within a chord uses the same keys.
    if (&chord != last) {
      previous = VoiceChord(chord, low, high, notes, previous);
      last = &chord;
    }
    // Copied from `previous` because emit clears `keys`, while the voicing must survive rests and
    // later strikes.
    keys = previous;
    noteStart = t;
    noteLength = step;
    vel = c == 'X' ? velocity + 16 : velocity;
  }
  emit();
}

void Arp(Track& track, const Progression& p, const std::string& pattern, Tick barTicks, int lowKey,
         int velocity, int gatePercent) {
  const std::string pat = Strip(pattern);
  const Tick step = barTicks / static_cast<Tick>(pat.size());
  const Tick begin = p.front().start, end = EndOf(p);
  int key = -1;
  Tick noteStart = 0, noteLength = 0;
  auto emit = [&]() {
    if (key >= 0)
      track.Note(noteStart, noteLength * static_cast<Tick>(gatePercent) / 100, key,
                 velocity + Wobble(noteStart, key, 5));
    key = -1;
  };
  for (Tick t = begin; t < end; t += step) {
    const char c = pat[((t - begin) / step) % pat.size()];
    if (c == '-') {
      if (key >= 0) noteLength += step;
      continue;
    }
    emit();
    if (c == '.') continue;
    const Chord& chord = ChordAt(p, t);
    std::vector<int> keys;
    for (int k = lowKey; k < lowKey + 48; ++k)
      if (std::find(chord.tones.begin(), chord.tones.end(), Mod12(k)) != chord.tones.end())
        keys.push_back(k);
    // The list covers four octaves upwards from lowKey. A triad has 12 keys there, enough for
    // every digit; a two-tone chord has 8, so digit 8 wraps back to the lowest.
    key = keys[static_cast<std::size_t>(c - '0') % keys.size()];
    noteStart = t;
    noteLength = step;
  }
  emit();
}

Tick Run(Track& track, Tick start, const std::vector<int>& scale, int fromKey, int toKey, Tick step,
         int velocity) {
  const int dir = toKey >= fromKey ? 1 : -1;
  Tick t = start;
  // Stopping one key past `toKey` makes the run include it in either direction. Keys outside the
  // scale take no time.
  for (int k = fromKey; k != toKey + dir; k += dir) {
    if (std::find(scale.begin(), scale.end(), Mod12(k)) == scale.end()) continue;
    // Each note lasts two steps and overlaps the next, so the final one rings a step beyond the
    // returned tick.
    track.Note(t, step * 2, k, velocity + Wobble(t, k, 6));
    t += step;
  }
  return t;
}

void Ramp(Track& track, Tick start, Tick length, int from, int to, int controller) {
  const Tick step = kTicksPerQuarter / 4;
  // At least one step, so the start and end values are both sent and the division below is never
  // by zero.
  const Tick n = std::max<Tick>(length / step, 1);
  for (Tick s = 0; s <= n; ++s)
    track.Control(start + s * step, controller,
                  from + (to - from) * static_cast<int>(s) / static_cast<int>(n));
}

std::vector<int> Scale(int tonic, std::initializer_list<int> steps) {
  std::vector<int> out;
  // Steps that pass the octave wrap: tonic 9 with step 7 gives 4.
  for (int s : steps) out.push_back(Mod12(tonic + s));
  return out;
}

Song::Song(const std::string& title, double bpm, int beatsPerBar) : beatsPerBar_(beatsPerBar) {
  tracks_.emplace_back(title, -1);
  tracks_.front().Tempo(0, bpm);
  tracks_.front().TimeSignature(0, beatsPerBar, 2);
}

Track& Song::Part(const std::string& name, int channel, int program, int volume, int pan,
                  int reverb, int chorus) {
  // A deque keeps references to its elements valid when it grows at the end, so callers can hold
  // earlier parts while adding more.
  Track& t = tracks_.emplace_back(name, channel);
  // Channel 9, counted from zero, is General MIDI percussion, so the program argument is ignored
  // for it.
  if (channel != 9) t.Program(0, program);
  t.Control(0, 7, volume);
  t.Control(0, 10, pan);
  t.Control(0, 91, reverb);
  t.Control(0, 93, chorus);
  t.Control(0, 11, 127);
  // Pitch-bend range of two semitones, stated rather than assumed, for the scoops.
  t.Control(0, 101, 0);
  t.Control(0, 100, 0);
  t.Control(0, 6, 2);
  t.Control(0, 38, 0);
  // Deselects the parameter, so a later data entry message cannot change the bend range by
  // accident.
  t.Control(0, 101, 127);
  t.Control(0, 100, 127);
  return t;
}

void Song::Section(double atBar, const std::string& name, const Track& lead) {
  tracks_.front().Marker(Bar(atBar), name + ": " + lead.name());
}

std::vector<std::uint8_t> Song::Encode(Tick tail) const {
  Tick last = 0;
  // The latest tick over all tracks sets the end, so shorter parts are not cut off at their own
  // last note.
  for (const Track& t : tracks_) last = std::max(last, t.LastTick());
  return EncodeSmf(std::vector<Track>(tracks_.begin(), tracks_.end()), last + tail);
}

}  // namespace tunes

/*
 * Collects timed events and notes for each track and turns them into the bytes of a Standard MIDI
 * File. Calls on a track store finished event bytes in one list and notes as start and end ticks
 * in another. Nothing is sorted until Chunk, which works on copies, so a track may be filled in
 * any tick order and encoded more than once. EncodeSmf writes the header and then appends the
 * chunks in the order the tracks are given.
 */
#include "assets/tunes_smf.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace tunes {
namespace {

// Sort ranks within one tick. A note-off comes before a note-on so that a key struck again is not
// silenced by the end of its old note, and controls come first so that a new note already sounds
// with them.
enum Order { kMeta = 0, kControl = 1, kNoteOff = 2, kBend = 3, kNoteOn = 4 };

std::uint8_t Clamp7(int v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0, 127));
}

// Writes seven bits a byte, highest group first, with the top bit set on all but the last byte.
// The groups are found lowest first, hence the buffer emptied backwards: 480 gives 0x60, then
// 0x83, and is written as 83 60. Five bytes are enough for 32 bits.
void PutVarLen(std::vector<std::uint8_t>& out, std::uint32_t v) {
  std::uint8_t buf[5];
  int n = 0;
  buf[n++] = v & 0x7F;
  while (v >>= 7) buf[n++] = static_cast<std::uint8_t>(0x80 | (v & 0x7F));
  while (n) out.push_back(buf[--n]);
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

std::vector<std::uint8_t> MetaText(int type, const std::string& text) {
  std::vector<std::uint8_t> b{0xFF, static_cast<std::uint8_t>(type)};
  PutVarLen(b, static_cast<std::uint32_t>(text.size()));
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

}  // namespace

Track::Track(std::string name, int channel) : name_(std::move(name)), channel_(channel) {
  if (channel < -1 || channel > 15) throw std::invalid_argument("bad MIDI channel");
  // Reads name_, since the parameter has been moved from. With sequence number 0 the name stays
  // the first event of the track.
  Add(0, kMeta, MetaText(0x03, name_));
}

void Track::Add(Tick tick, int order, std::vector<std::uint8_t> bytes) {
  // The sequence number is the position in the list, so events of equal tick and order keep the
  // order of the calls.
  events_.push_back({tick, order, static_cast<std::uint32_t>(events_.size()), std::move(bytes)});
}

void Track::Note(Tick start, Tick length, int key, int velocity) {
  if (channel_ < 0 || length == 0 || key < 0 || key > 127) return;
  // Velocity starts at 1 because a note-on with velocity 0 means a note-off in MIDI.
  notes_.push_back({start, start + length, key, std::clamp(velocity, 1, 127)});
}

void Track::Control(Tick tick, int controller, int value) {
  Add(tick, kControl,
      {static_cast<std::uint8_t>(0xB0 | channel_), Clamp7(controller), Clamp7(value)});
}

void Track::Program(Tick tick, int program) {
  Add(tick, kControl, {static_cast<std::uint8_t>(0xC0 | channel_), Clamp7(program)});
}

void Track::PitchBend(Tick tick, int value) {
  // Shifts the range to 0..16383, sent low seven bits first: the centre, 0, becomes 8192 and goes
  // out as 00 40.
  const int v = std::clamp(value, -8192, 8191) + 8192;
  Add(tick, kBend,
      {static_cast<std::uint8_t>(0xE0 | channel_), static_cast<std::uint8_t>(v & 0x7F),
       static_cast<std::uint8_t>(v >> 7)});
}

void Track::Tempo(Tick tick, double bpm) {
  // Microseconds per quarter note, sent as three bytes: 120 bpm gives 500000, or 07 A1 20.
  const std::uint32_t us = static_cast<std::uint32_t>(std::lround(60000000.0 / bpm));
  Add(tick, kMeta,
      {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(us >> 16), static_cast<std::uint8_t>(us >> 8),
       static_cast<std::uint8_t>(us)});
}

void Track::TimeSignature(Tick tick, int numerator, int denominatorPower) {
  Add(tick, kMeta, {0xFF, 0x58, 0x04, Clamp7(numerator), Clamp7(denominatorPower), 24, 8});
}

void Track::Marker(Tick tick, const std::string& text) {
  Add(tick, kMeta, MetaText(0x06, text));
}

Tick Track::LastTick() const {
  Tick last = 0;
  for (const Event& e : events_) last = std::max(last, e.tick);
  for (const NoteEvent& n : notes_) last = std::max(last, n.end);
  return last;
}

std::vector<std::uint8_t> Track::Chunk(Tick end) const {
  std::vector<Event> all = events_;
  // A key struck again while it still sounds would have its new note cut by the old note-off:
  // end the old note where the new one starts.
  std::vector<NoteEvent> notes = notes_;
  // Sorting by key and then start puts a repeat of a key right after the note it may cut. Of two
  // notes with the same key and start, the one added later wins: the earlier is cut to no length
  // and skipped below.
  std::stable_sort(notes.begin(), notes.end(), [](const NoteEvent& a, const NoteEvent& b) {
    return a.key != b.key ? a.key < b.key : a.start < b.start;
  });
  for (std::size_t i = 0; i + 1 < notes.size(); ++i) {
    if (notes[i].key == notes[i + 1].key && notes[i].end > notes[i + 1].start)
      notes[i].end = notes[i + 1].start;
  }
  std::uint32_t seq = static_cast<std::uint32_t>(all.size());
  const std::uint8_t ch = static_cast<std::uint8_t>(channel_);
  for (const NoteEvent& n : notes) {
    if (n.end <= n.start) continue;  // swallowed entirely by a later note at the same tick
    all.push_back({n.start,
                   kNoteOn,
                   seq++,
                   {static_cast<std::uint8_t>(0x90 | ch), Clamp7(n.key), Clamp7(n.velocity)}});
    all.push_back(
        {n.end, kNoteOff, seq++, {static_cast<std::uint8_t>(0x80 | ch), Clamp7(n.key), 64}});
  }
  std::stable_sort(all.begin(), all.end(), [](const Event& a, const Event& b) {
    if (a.tick != b.tick) return a.tick < b.tick;
    if (a.order != b.order) return a.order < b.order;
    return a.seq < b.seq;
  });

  std::vector<std::uint8_t> body;
  Tick now = 0;
  for (const Event& e : all) {
    PutVarLen(body, e.tick - now);
    now = e.tick;
    body.insert(body.end(), e.bytes.begin(), e.bytes.end());
  }
  // The subtraction is unsigned and would wrap if the last event lay past `end`, so the delta is
  // then 0.
  PutVarLen(body, end > now ? end - now : 0);
  body.insert(body.end(), {0xFF, 0x2F, 0x00});

  std::vector<std::uint8_t> chunk{'M', 'T', 'r', 'k'};
  Put32(chunk, static_cast<std::uint32_t>(body.size()));
  chunk.insert(chunk.end(), body.begin(), body.end());
  return chunk;
}

std::vector<std::uint8_t> EncodeSmf(const std::vector<Track>& tracks, Tick end) {
  std::vector<std::uint8_t> out{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
  out.push_back(static_cast<std::uint8_t>(tracks.size() >> 8));
  out.push_back(static_cast<std::uint8_t>(tracks.size()));
  out.push_back(kTicksPerQuarter >> 8);
  out.push_back(kTicksPerQuarter & 0xFF);
  for (const Track& t : tracks) {
    const std::vector<std::uint8_t> c = t.Chunk(end);
    out.insert(out.end(), c.begin(), c.end());
  }
  return out;
}

}  // namespace tunes

// Standard MIDI File writing: tracks of timed events, encoded as a format-1 file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tunes {

inline constexpr int kTicksPerQuarter = 480;

using Tick = std::uint32_t;

class Track {
 public:
  // channel 0..15 for a part; -1 for the conductor track (tempo and metre only).
  Track(std::string name, int channel);

  const std::string& name() const { return name_; }
  int channel() const { return channel_; }

  void Note(Tick start, Tick length, int key, int velocity);
  void Control(Tick tick, int controller, int value);
  void Program(Tick tick, int program);
  void PitchBend(Tick tick, int value);  // -8192..8191, 0 = centre
  void Tempo(Tick tick, double bpm);
  void TimeSignature(Tick tick, int numerator, int denominatorPower);
  void Marker(Tick tick, const std::string& text);

  // Tick of the last note end or event.
  Tick LastTick() const;

  // The "MTrk" chunk, with an end-of-track at `end` (or at the last event, if later).
  std::vector<std::uint8_t> Chunk(Tick end) const;

 private:
  struct Event {
    Tick tick;
    int order;  // events at the same tick: metas, then controls, note-offs, bends, note-ons
    std::uint32_t seq;
    std::vector<std::uint8_t> bytes;
  };
  struct NoteEvent {
    Tick start, end;
    int key, velocity;
  };
  void Add(Tick tick, int order, std::vector<std::uint8_t> bytes);

  std::string name_;
  int channel_;
  std::vector<Event> events_;
  std::vector<NoteEvent> notes_;
};

// Format 1, kTicksPerQuarter, every track closed at `end`.
std::vector<std::uint8_t> EncodeSmf(const std::vector<Track>& tracks, Tick end);

}  // namespace tunes

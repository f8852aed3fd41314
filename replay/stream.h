// The recorded calls: one record per answer the platform gave the game, in the order the game
// asked. A record's first byte holds the call in its high four bits and a small value in its
// low four, so a frame's usual answers (a tick a few milliseconds on, no event, the pointer
// where it was) take a byte each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "replay/bytes.h"

namespace replay {

enum class Call : std::uint8_t {
  Ticks,
  Poll,
  TakeMouse,
  Cursor,
  Frame,
  Clipboard,
  ScreenSize,
  BitsPerPixel,
  CurrentMode,
  SwitchMode,
  RestoreMode,
  Calendar,
  MidiOpen,
  MidiPlaying,
  MidiAtEnd,
  MidiLength,
};

// Bounds on recorded values: a pointer far outside any window, a typed text.
constexpr std::int32_t kMaxCoordinate = 1 << 20;
constexpr std::size_t kMaxEventText = 256;
constexpr std::size_t kMaxClipboard = 65536;

class StreamWriter {
 public:
  explicit StreamWriter(std::uint32_t firstTick) : lastTick_(firstTick) {}
  void Ticks(std::uint32_t t);
  void Event(Call c, const platform::Event* ev);  // Poll or TakeMouse; nullptr: none waited
  void Cursor(bool in, int x, int y);
  void Frame(int l, int t, int r, int b);
  void Clipboard(const std::string& text);
  void Values(Call c, std::uint8_t small, std::initializer_list<std::int64_t> values);
  const std::string& bytes() const { return w_.out; }

 private:
  ByteWriter w_;
  std::uint32_t lastTick_;
  bool cursorKnown_ = false;
  int cursorX_ = 0, cursorY_ = 0;
  bool frameKnown_ = false;
  int frame_[4] = {};
};

// Reads the records back in order. Any fault (a call other than the one asked for, a record
// cut short, a value out of bounds) stops the reader with a reason; later reads then fail.
class StreamReader {
 public:
  StreamReader(const std::string& bytes, std::uint32_t firstTick)
      : r_(bytes.data(), bytes.size()), size_(bytes.size()), tick_(firstTick) {}
  bool failed() const { return !reason_.empty(); }
  const std::string& reason() const { return reason_; }
  bool AtEnd() const { return r_.left() == 0 && !failed(); }
  // Milliseconds from the first tick to the last one read.
  std::uint64_t elapsed() const { return elapsed_; }
  // The calls of the next records, without taking them; false past the end.
  bool PeekCall(std::size_t ahead, Call& c) const;
  // Takes the next record whatever its call; false past the end or on a fault.
  bool Skip(Call& c);
  // Bytes read so far.
  std::size_t position() const { return size_ - r_.left(); }

  bool Ticks(std::uint32_t& t);
  bool Event(Call c, bool& got, platform::Event& ev);
  bool Cursor(bool& in, int& x, int& y);
  bool Frame(int& l, int& t, int& r, int& b);
  bool Clipboard(std::string& text);
  // A record of call c: its small value and up to n signed values.
  bool Values(Call c, std::uint8_t& small, std::int64_t* values, int n);
  void Fail(const std::string& why) {
    if (reason_.empty()) reason_ = why;
    r_.Fail();
  }

 private:
  bool Head(Call c, std::uint8_t& small);
  bool Malformed() { return Fail("malformed input record"), false; }
  ByteReader r_;
  std::size_t size_;
  std::string reason_;
  std::uint32_t tick_;
  std::uint64_t elapsed_ = 0;
  bool cursorKnown_ = false;
  int cursorX_ = 0, cursorY_ = 0;
  bool frameKnown_ = false;
  int frame_[4] = {};
};

const char* CallName(Call c);

// Where each record of a stream begins and ends, and its call; stops at the first fault.
struct RecordSpan {
  std::size_t begin, end;
  Call call;
};
std::vector<RecordSpan> SplitRecords(const std::string& stream);

}  // namespace replay

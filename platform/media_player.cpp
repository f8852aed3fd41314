/*
 * Plays one MIDI file at a time through a device made by the current backend, and works out a
 * file's playing time from its bytes. Opening creates the device and settles the length; playing
 * and stopping need that device and throw without it, while closing, the notice switch and the
 * mode query accept its absence. The length parser walks every track's events, merges their tempo
 * changes by tick, then adds up the time.
 */
#include "platform/media_player.h"

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "platform/messages.h"
#include "platform/types.h"

namespace platform {

TMediaPlayer::TMediaPlayer() = default;

TMediaPlayer::~TMediaPlayer() {
  if (device_) device_->Close();
}

// The new device reaches device_ only after it has opened, so a throw leaves the player closed
// with length 0.
void TMediaPlayer::Open() {
  Close();
  auto device = Os().CreateMidiDevice();
  std::string error;
  if (!device->Open(FileName, error)) {
    const std::string what = "Cannot open the music file \"" + FileName + "\": " + error;
    if (device->NoOutput()) throw ENoSoundOutput(what, messages::kNoSound);
    throw EMCIDeviceError(what, messages::TuneUnplayable(FileName));
  }
  device_ = std::move(device);
  std::ifstream in(FileName, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  lengthMs_ = device_->LengthMs();
  // The file's own timing is used only when the device reports no length.
  if (lengthMs_ == 0) lengthMs_ = MidiFileLengthMs(bytes);
}

void TMediaPlayer::RequireOpen(const char* what) {
  if (!device_)
    throw EMCIDeviceError(std::string("Cannot ") + what + ": the music device is not open");
}

void TMediaPlayer::Play() {
  RequireOpen("play");
  if (AutoRewind && device_->AtEnd()) device_->Rewind();
  device_->Play();
}

void TMediaPlayer::Stop() {
  RequireOpen("stop");
  device_->Stop();
}

void TMediaPlayer::Close() {
  if (!device_) return;
  device_->Close();
  device_.reset();
  lengthMs_ = 0;
}

void TMediaPlayer::SetNotify(bool on) {
  if (device_) device_->SetNotify(on);
}

TMPModes TMediaPlayer::Mode() {
  if (!device_) return mpNotReady;
  return device_->Playing() ? mpPlaying : mpStopped;
}

namespace {

// Big-endian cursor over the bytes. Reading past the end yields 0 and clears ok, which ends the
// parsing loops.
struct Reader {
  const std::string& b;
  std::size_t pos;
  bool ok = true;
  std::uint32_t Byte() {
    if (pos >= b.size()) return ok = false, 0;
    return static_cast<unsigned char>(b[pos++]);
  }
  std::uint32_t Be(int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | Byte();
    return v;
  }
  // Seven bits per byte, high bit meaning more follow, four bytes at most: 0x81 0x48 gives 1 * 128
  // + 72 = 200.
  std::uint32_t Var() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      std::uint32_t c = Byte();
      v = v << 7 | (c & 0x7F);
      if (!(c & 0x80)) break;
    }
    return v;
  }
};

}  // namespace

namespace {

// A crafted file can claim any length: more than the 32 bits hold is the most they hold.
std::uint32_t ClampMs(double ms) {
  constexpr double kMax = 4294967295.0;
  // Negated so that NaN is caught too; converting an out-of-range double would be undefined.
  if (!(ms < kMax)) return 0xFFFFFFFFu;
  return ms > 0 ? static_cast<std::uint32_t>(ms) : 0;
}

}  // namespace

std::uint32_t MidiFileLengthMs(const std::string& bytes) {
  Reader r{bytes, 0};
  if (bytes.compare(0, 4, "MThd") != 0) return 0;
  r.pos = 4;
  std::uint32_t headerLen = r.Be(4);
  r.Be(2);  // format
  std::uint32_t tracks = r.Be(2);
  std::int32_t division = static_cast<std::int16_t>(r.Be(2));
  r.pos = 8 + headerLen;
  // Shared by all tracks, since a tempo set in one governs the others.
  std::map<std::uint64_t, std::uint32_t> tempos;  // tick -> microseconds per quarter
  std::uint64_t endTick = 0;
  for (std::uint32_t t = 0; t < tracks && r.ok; ++t) {
    if (r.pos + 8 > bytes.size() || bytes.compare(r.pos, 4, "MTrk") != 0) break;
    r.pos += 4;
    std::size_t end = r.pos + 4 + r.Be(4);
    std::uint64_t tick = 0;
    std::uint32_t status = 0;
    while (r.ok && r.pos < end && r.pos < bytes.size()) {
      tick += r.Var();
      std::uint32_t c = r.Byte();
      if (c == 0xFF) {
        std::uint32_t type = r.Byte();
        std::uint32_t len = r.Var();
        if (type == 0x51 && len == 3) {
          tempos[tick] = r.Be(3);
        } else {
          r.pos += len;
        }
        if (type == 0x2F) break;
      } else if (c == 0xF0 || c == 0xF7) {
        r.pos += r.Var();
      } else {
        if (c & 0x80) {
          status = c;
        } else {
          // The byte is already data of the previous status; stepping back lets the skip below
          // count it.
          --r.pos;  // running status
        }
        std::uint32_t kind = status & 0xF0;
        r.pos += (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
      }
    }
    if (tick > endTick) endTick = tick;
    r.pos = end;
  }
  // Negative means frames per second and ticks per frame: 0xE728 is 25 and 40, so 5000 ticks last
  // 5000 ms.
  if (division < 0) {
    int fps = -(division >> 8);
    int perFrame = division & 0xFF;
    if (fps <= 0 || perFrame <= 0) return 0;
    return ClampMs(static_cast<double>(endTick) * 1000 / (fps * perFrame));
  }
  if (division == 0) return 0;
  double us = 0;
  std::uint64_t lastTick = 0;
  std::uint32_t tempo = 500000;
  for (const auto& change : tempos) {
    // A change past the end would make the unsigned subtraction below wrap.
    if (change.first >= endTick) break;
    us += static_cast<double>(change.first - lastTick) * tempo / division;
    lastTick = change.first;
    tempo = change.second;
  }
  // At division 480, 960 ticks with a change to 250000 at tick 480 take 500000 + 250000 us, or 750
  // ms.
  us += static_cast<double>(endTick - lastTick) * tempo / division;
  return ClampMs(us / 1000);
}

}  // namespace platform

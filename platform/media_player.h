// MIDI sequencer player with the operations the game uses.
#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"

namespace platform {

enum TMPModes { mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen };

class TMediaPlayer {
 public:
  TMediaPlayer();
  ~TMediaPlayer();  // closes an open device

  std::string FileName;  // full path of the file to open
  bool AutoRewind = true;

  // Closes a device left open, then opens the file. Throws EMCIDeviceError naming the file.
  void Open();
  // Rewinds when at the end, then plays to the end; returns at once.
  void Play();
  void Stop();
  void Close();
  // Turns the completion notice off for the next command.
  void SetNotify(bool on);
  TMPModes Mode();
  // Nonzero while a device is open.
  int DeviceID() const { return device_ ? 1 : 0; }
  // Length of the open file in milliseconds, 0 when unknown.
  std::uint32_t LengthMs() const { return lengthMs_; }

 private:
  void RequireOpen(const char* what);
  std::unique_ptr<MidiDevice> device_;
  std::uint32_t lengthMs_ = 0;
};

// Playing time of a Standard MIDI file's bytes in milliseconds, 0 when it does not parse.
std::uint32_t MidiFileLengthMs(const std::string& bytes);

}  // namespace platform

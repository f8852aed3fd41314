// Effects and MIDI music on SDL2_mixer. Needs no video device, so it also runs headless.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/backend.h"

struct Mix_Chunk;

namespace platform {
namespace sdl {

// The soundfont for MIDI: TimGM6mb, else $SDL_SOUNDFONTS, else the smallest other font in
// the system folder. Never the default-GM link, which may point to a 148 MB font that
// would take most of a second at every tune opened. Empty when there is none.
std::string FindSoundFont();

// The audio device, opened at the first effect or tune. Devices made by it keep it alive.
class Audio : public std::enable_shared_from_this<Audio> {
 public:
  static std::shared_ptr<Audio> Create();
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // Opens the device if not yet tried; false (with the reason in error()) when it cannot.
  bool Ready();
  const std::string& error() const { return error_; }

  // Plays a WAVE file held in memory on a free channel; sync waits for its end.
  // A synchronous effect calls idle every few milliseconds until its end.
  bool PlayWave(const std::string& name, const unsigned char* data, std::size_t size, bool sync,
                const std::function<void()>& idle = {});
  std::unique_ptr<MidiDevice> CreateMidiDevice();

 private:
  Audio() = default;
  bool tried_ = false, open_ = false, subsystem_ = false;
  std::string error_;
  struct Cached {
    const unsigned char* data;
    std::size_t size;
    Mix_Chunk* chunk;
  };
  std::map<std::string, Cached> chunks_;
};

}  // namespace sdl
}  // namespace platform

#include "platform/sdl/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/media_player.h"

namespace platform {
namespace sdl {

namespace {

// SDL2_mixer brings FluidSynth and two dozen libraries of its own: opened at the first sound,
// not before the window. These pointers stand in for its functions in this file.
// clang-format off
#define MIKIWAME_MIXER_FUNCTIONS(F)                                                        \
  F(Mix_AllocateChannels) F(Mix_CloseAudio) F(Mix_FreeChunk) F(Mix_FreeMusic)             \
  F(Mix_HaltChannel) F(Mix_HaltMusic) F(Mix_Init) F(Mix_LoadMUSType_RW) F(Mix_LoadWAV_RW)  \
  F(Mix_OpenAudio) F(Mix_PauseMusic) F(Mix_PausedMusic) F(Mix_PlayChannel)                 \
  F(Mix_PlayMusic) F(Mix_Playing) F(Mix_PlayingMusic) F(Mix_QuerySpec) F(Mix_Quit)         \
  F(Mix_ResumeMusic) F(Mix_SetSoundFonts)
// clang-format on
#define MIKIWAME_MIXER_POINTER(name) decltype(&::name) name = nullptr;
MIKIWAME_MIXER_FUNCTIONS(MIKIWAME_MIXER_POINTER)

// The library by the name it is installed under, as the dynamic linker would find it.
bool LoadMixer(std::string& error) {
  static void* library = nullptr;
  if (library) return true;
  void* handle = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    error = std::string("SDL2_mixer cannot be loaded: ") + (why ? why : "not found");
    return false;
  }
  bool whole = true;
#define MIKIWAME_MIXER_LOOKUP(name)                                                    \
  if (void* symbol = dlsym(handle, #name)) std::memcpy(&name, &symbol, sizeof symbol); \
  if (!name) {                                                                         \
    whole = false;                                                                     \
    error = "SDL2_mixer has no " #name;                                                \
  }
  MIKIWAME_MIXER_FUNCTIONS(MIKIWAME_MIXER_LOOKUP)
  if (!whole) {
    dlclose(handle);
    return false;
  }
  library = handle;  // kept to the end: the mixer's own threads run in it
  return true;
}

constexpr const char* kFontFolder = "/usr/share/sounds/sf2";
constexpr const char* kPreferredFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

bool IsRegularFile(const std::string& path, off_t* size = nullptr) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (size) *size = st.st_size;
  return true;
}

bool EndsWith(const std::string& s, const char* tail) {
  std::size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Reads a whole file; on failure says why, from errno.
bool ReadFile(const std::string& path, std::string& bytes, std::string& error) {
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error =
        std::string("the file cannot be opened (") + std::strerror(errno ? errno : ENOENT) + ")";
    return false;
  }
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  bool failed = std::ferror(f) != 0;
  int err = errno;
  std::fclose(f);
  if (failed) {
    error = std::string("the file cannot be read (") + std::strerror(err ? err : EIO) + ")";
    return false;
  }
  return true;
}

class SdlMidiDevice;
// The mixer has one music stream; this is the device whose tune is on it.
SdlMidiDevice* musicOwner = nullptr;

class SdlMidiDevice : public MidiDevice {
 public:
  explicit SdlMidiDevice(std::shared_ptr<Audio> audio) : audio_(std::move(audio)) {}
  ~SdlMidiDevice() override { Close(); }

  bool Open(const std::string& path, std::string& error) override {
    Close();
    std::string bytes;
    if (!ReadFile(path, bytes, error)) return false;
    // Checked here: the synthesiser accepts any bytes and then plays silence.
    if (bytes.size() < 14 || bytes.compare(0, 4, "MThd") != 0) {
      error = "not a Standard MIDI file";
      return false;
    }
    if (!audio_->Ready()) {
      error = "no audio device (" + audio_->error() + ")";
      noOutput_ = true;
      return false;
    }
    bytes_ = std::move(bytes);
    music_ = Load();
    if (!music_) {
      error = std::string("the MIDI file cannot be loaded (") + Mix_GetError() + ")";
      bytes_.clear();
      return false;
    }
    fresh_ = true;
    lengthMs_ = MidiFileLengthMs(bytes_);
    return true;
  }

  bool NoOutput() override { return noOutput_; }

  void Close() override {
    Rewind();
    if (music_) Mix_FreeMusic(music_);
    music_ = nullptr;
    bytes_.clear();
    lengthMs_ = 0;
  }

  void Play() override {
    if (!music_) return;
    if (musicOwner == this && Mix_PlayingMusic() && Mix_PausedMusic() && !Finished()) {
      Mix_ResumeMusic();
      runningSince_ = SDL_GetTicks();
      running_ = true;
      return;
    }
    if (Playing()) return;
    if (musicOwner == this) Mix_HaltMusic();
    if (!fresh_) {
      // Once started, the synthesiser only pauses when halted and goes on from there, and
      // it cannot seek: a start from the beginning takes a fresh copy of the tune. The game
      // opens every tune anew, so this is only a replay of the same open tune.
      Mix_Music* next = Load();
      if (!next) return;
      Mix_FreeMusic(music_);
      music_ = next;
      fresh_ = true;
    }
    if (Mix_PlayMusic(music_, 0) != 0) return;
    musicOwner = this;
    fresh_ = false;
    started_ = running_ = true;
    playedMs_ = 0;
    runningSince_ = SDL_GetTicks();
  }

  void Stop() override {
    if (!Playing()) return;
    Mix_PauseMusic();
    playedMs_ += SDL_GetTicks() - runningSince_;
    running_ = false;
  }

  void Rewind() override {
    if (musicOwner == this) {
      Mix_HaltMusic();
      musicOwner = nullptr;
    }
    started_ = running_ = false;
    playedMs_ = 0;
  }

  bool Playing() override {
    return musicOwner == this && Mix_PlayingMusic() && !Mix_PausedMusic() && !Finished();
  }

  bool AtEnd() override { return Finished(); }

 private:
  Mix_Music* Load() const {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes_.data(), static_cast<int>(bytes_.size()));
    return rw ? Mix_LoadMUSType_RW(rw, MUS_MID, 1) : nullptr;
  }

  // The synthesiser lets the last notes and the reverb die away and then waits two more
  // seconds before it reports the end; the tune itself ends at its last event, so the
  // time played is measured against the file's length. A tune that another device took
  // the music stream from counts as ended too.
  bool Finished() const {
    if (!started_) return false;
    if (musicOwner != this || !Mix_PlayingMusic()) return true;
    Uint32 played = playedMs_ + (running_ ? SDL_GetTicks() - runningSince_ : 0);
    return lengthMs_ > 0 && played >= lengthMs_;
  }

  std::shared_ptr<Audio> audio_;
  std::string bytes_;  // the tune, loaded again for every start from the beginning
  Mix_Music* music_ = nullptr;
  bool fresh_ = false;  // music_ has not been started yet
  bool noOutput_ = false;
  std::uint32_t lengthMs_ = 0;
  bool started_ = false, running_ = false;
  Uint32 playedMs_ = 0, runningSince_ = 0;
};

}  // namespace

std::string FindSoundFont() {
  if (IsRegularFile(kPreferredFont)) return kPreferredFont;
  if (const char* env = std::getenv("SDL_SOUNDFONTS")) {
    if (*env) return env;
  }
  std::string best;
  off_t bestSize = 0;
  if (DIR* dir = opendir(kFontFolder)) {
    while (dirent* e = readdir(dir)) {
      std::string name = e->d_name;
      if (name.compare(0, 8, "default-") == 0) continue;
      if (!EndsWith(name, ".sf2") && !EndsWith(name, ".sf3")) continue;
      std::string path = std::string(kFontFolder) + "/" + name;
      struct stat st;
      if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;  // no links
      if (best.empty() || st.st_size < bestSize) best = path, bestSize = st.st_size;
    }
    closedir(dir);
  }
  return best;
}

std::shared_ptr<Audio> Audio::Create() {
  return std::shared_ptr<Audio>(new Audio());
}

Audio::~Audio() {
  if (open_) {
    Mix_HaltChannel(-1);
    for (auto& c : chunks_) Mix_FreeChunk(c.second.chunk);
    if (musicOwner) Mix_HaltMusic();
    Mix_CloseAudio();
    Mix_Quit();
  }
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool Audio::Ready() {
  if (tried_) return open_;
  tried_ = true;
  if (!LoadMixer(error_)) return false;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error_ = SDL_GetError();
    return false;
  }
  subsystem_ = true;
  std::string font = FindSoundFont();
  if (!font.empty()) Mix_SetSoundFonts(font.c_str());
  Mix_Init(MIX_INIT_MID);
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    error_ = Mix_GetError();
    Mix_Quit();
    return false;
  }
  Mix_AllocateChannels(16);
  open_ = true;
  return true;
}

bool Audio::PlayWave(const std::string& name, const unsigned char* data, std::size_t size,
                     bool sync, const std::function<void()>& idle) {
  if (!data || !size || !Ready()) return false;
  auto it = chunks_.find(name);
  if (it != chunks_.end() && (it->second.data != data || it->second.size != size)) {
    Mix_FreeChunk(it->second.chunk);
    chunks_.erase(it);
    it = chunks_.end();
  }
  if (it == chunks_.end()) {
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!chunk) return false;
    it = chunks_.emplace(name, Cached{data, size, chunk}).first;
  }
  Mix_Chunk* chunk = it->second.chunk;
  int channel = Mix_PlayChannel(-1, chunk, 0);
  if (channel < 0) return false;
  if (sync) {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    Uint32 frameBytes = (SDL_AUDIO_BITSIZE(format) / 8) * static_cast<Uint32>(channels);
    Uint32 lengthMs = freq > 0 && frameBytes
                          ? static_cast<Uint32>(static_cast<Uint64>(chunk->alen) * 1000 /
                                                (static_cast<Uint64>(freq) * frameBytes))
                          : 0;
    // A stalled device must not hang the game: give up well after the effect's length.
    Uint32 deadline = SDL_GetTicks() + lengthMs + 2000;
    while (Mix_Playing(channel) && !SDL_TICKS_PASSED(SDL_GetTicks(), deadline)) {
      if (idle) idle();
      SDL_Delay(2);
    }
    if (Mix_Playing(channel)) Mix_HaltChannel(channel);
  }
  return true;
}

std::unique_ptr<MidiDevice> Audio::CreateMidiDevice() {
  return std::make_unique<SdlMidiDevice>(shared_from_this());
}

}  // namespace sdl
}  // namespace platform

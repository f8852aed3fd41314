// The SDL implementation of the operating-system services: the nearest-neighbour copy, the
// music and effect players on the dummy audio driver, and the window and input on SDL's dummy
// video driver.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/bitmap.h"
#include "platform/sdl/audio.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/geometry.h"
#include "platform/types.h"

namespace {

using platform::Event;
using platform::Key;
using platform::scaling::Box;

// ---- Nearest-neighbour copy ----

// Every target pixel inside the box shows the picture pixel whose share of the box holds it,
// and nothing outside the box (or the target) is touched.
TEST(SdlNearestCopy, FillsItsBoxAndOnlyItsBox) {
  const int sw = 64, sh = 48;
  std::vector<std::uint32_t> src(sw * sh);
  for (int i = 0; i < sw * sh; ++i) src[i] = static_cast<std::uint32_t>(i);
  struct Case {
    int dw, dh;
    Box dest;
  } cases[] = {
      {128, 104, {0, 4, 128, 96}},    // doubled, bars
      {100, 75, {0, 0, 100, 75}},     // uneven enlargement
      {50, 40, {3, 2, 40, 30}},       // reduced
      {100, 80, {-30, 50, 128, 96}},  // partly off the target
  };
  const std::uint32_t kUntouched = 0xDEADBEEF;
  for (const Case& c : cases) {
    std::vector<std::uint32_t> dst(c.dw * c.dh, kUntouched);
    platform::sdl::ScaleNearest(src.data(), sw, sw, sh, dst.data(), c.dw, c.dw, c.dh, c.dest);
    for (int y = 0; y < c.dh; ++y) {
      for (int x = 0; x < c.dw; ++x) {
        const int bx = x - c.dest.x, by = y - c.dest.y;
        const bool inside = bx >= 0 && by >= 0 && bx < c.dest.w && by < c.dest.h;
        // The picture pixel px covers box columns [px * w / sw, (px + 1) * w / sw).
        const int px = inside ? bx * sw / c.dest.w : -1, py = inside ? by * sh / c.dest.h : -1;
        const std::uint32_t expect = inside ? src[py * sw + px] : kUntouched;
        ASSERT_EQ(dst[y * c.dw + x], expect)
            << "target " << c.dw << "x" << c.dh << " at " << x << "," << y;
      }
    }
  }
  // A doubled picture shows each pixel as a 2 by 2 block.
  std::vector<std::uint32_t> dst(128 * 96);
  platform::sdl::ScaleNearest(src.data(), sw, sw, sh, dst.data(), 128, 128, 96, {0, 0, 128, 96});
  for (int y = 0; y < 96; ++y) {
    for (int x = 0; x < 128; ++x) ASSERT_EQ(dst[y * 128 + x], src[(y / 2) * sw + x / 2]);
  }
}

// ---- Sound ----

void Put32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
}
void Put16(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 2; ++i) s += static_cast<char>(v >> (8 * i));
}
void PutVarLen(std::string& s, std::uint32_t v) {
  char bytes[4];
  int n = 0;
  do {
    bytes[n++] = static_cast<char>(v & 0x7F);
    v >>= 7;
  } while (v);
  while (n > 1) s += static_cast<char>(bytes[--n] | 0x80);
  s += bytes[0];
}

// A Standard MIDI file at 120 beats a minute: silence, then one piano note.
std::string Tune(int silentMs, int noteMs) {
  auto ticks = [](int ms) { return static_cast<std::uint32_t>(ms * 480 / 500); };
  std::string track;
  track += std::string("\x00\xC0\x00", 3);
  PutVarLen(track, ticks(silentMs));
  track += std::string("\x90\x3C\x64", 3);
  PutVarLen(track, ticks(noteMs));
  track += std::string("\x80\x3C\x00", 3);
  track += std::string("\x00\xFF\x2F\x00", 4);
  std::string file("MThd\0\0\0\x06\0\0\0\x01\x01\xE0", 14);
  file += "MTrk";
  for (int i = 3; i >= 0; --i) file += static_cast<char>(track.size() >> (8 * i));
  return file + track;
}

// A 16-bit mono WAVE file of a square wave.
std::string Wave(int ms) {
  const int rate = 22050, frames = rate * ms / 1000;
  std::string data;
  for (int i = 0; i < frames; ++i)
    Put16(data, (i / 50) % 2 ? 8000 : static_cast<std::uint16_t>(-8000));
  std::string w = "RIFF";
  Put32(w, static_cast<std::uint32_t>(36 + data.size()));
  w += "WAVEfmt ";
  Put32(w, 16);
  Put16(w, 1);
  Put16(w, 1);
  Put32(w, rate);
  Put32(w, rate * 2);
  Put16(w, 2);
  Put16(w, 16);
  w += "data";
  Put32(w, static_cast<std::uint32_t>(data.size()));
  return w + data;
}

// Counts the frames the mixer puts out and notes the first one that is not silent. Only the
// mixer's thread writes framesOut.
std::atomic<long> framesOut{0};
std::atomic<long> firstSound{-1};
void ListenToOutput(void*, Uint8* stream, int len) {
  const auto* s = reinterpret_cast<const Sint16*>(stream);
  int frames = len / 4;  // 16-bit stereo
  long base = framesOut.load();
  if (firstSound.load() < 0) {
    for (int i = 0; i < frames; ++i) {
      if (s[2 * i] > 64 || s[2 * i] < -64 || s[2 * i + 1] > 64 || s[2 * i + 1] < -64) {
        firstSound = base + i;
        break;
      }
    }
  }
  framesOut = base + frames;
}

class SdlSound : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests never make a sound, whatever the machine has.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    dir_ = ::testing::TempDir() + "sdl_sound_" + std::to_string(getpid()) + "_";
  }
  void TearDown() override { SDL_ResetHint(SDL_HINT_AUDIODRIVER); }

  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = dir_ + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  static void WaitUntil(const std::function<bool()>& done, Uint32 limitMs = 10000) {
    Uint32 start = SDL_GetTicks();
    while (!done() && SDL_GetTicks() - start < limitMs) SDL_Delay(5);
  }

  std::string dir_;
};

TEST_F(SdlSound, TunePlaysOnceAndEndsAtItsLastEvent) {
  auto audio = platform::sdl::Audio::Create();
  auto tune = audio->CreateMidiDevice();
  std::string error;
  // The extension plays no part.
  ASSERT_TRUE(tune->Open(Write("tune.ppr", Tune(0, 600)), error)) << error;
  EXPECT_FALSE(tune->Playing());
  EXPECT_FALSE(tune->AtEnd());
  tune->Play();
  EXPECT_TRUE(tune->Playing());
  EXPECT_FALSE(tune->AtEnd());
  WaitUntil([&] { return tune->AtEnd(); });
  EXPECT_TRUE(tune->AtEnd());
  EXPECT_FALSE(tune->Playing());
  // Once is once: still at its end a while later.
  SDL_Delay(200);
  EXPECT_TRUE(tune->AtEnd());
  tune->Close();
  EXPECT_FALSE(tune->Playing());
  EXPECT_FALSE(tune->AtEnd());
}

TEST_F(SdlSound, StopKeepsThePlaceAndRewindGoesBackToTheStart) {
  auto audio = platform::sdl::Audio::Create();
  ASSERT_TRUE(audio->Ready()) << audio->error();
  int rate = 0, channels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&rate, &format, &channels);
  ASSERT_EQ(format, AUDIO_S16SYS);
  ASSERT_EQ(channels, 2);
  auto tune = audio->CreateMidiDevice();
  std::string error;
  // Silence before the note, so the output tells where in the tune playing begins; long
  // enough that a busy machine starving the audio thread still tells the cases apart.
  const int silenceMs = 2000;
  ASSERT_TRUE(tune->Open(Write("late.mid", Tune(silenceMs, 100)), error)) << error;
  const long halfway = static_cast<long>(rate) * silenceMs * 3 / 4 / 1000;
  Mix_SetPostMix(ListenToOutput, nullptr);
  // Frames of output from a Play until the note sounds.
  auto playUntilTheNote = [&] {
    SDL_Delay(100);  // whatever was mixed before goes out first
    firstSound = -1;
    long mark = framesOut.load();
    tune->Play();
    EXPECT_TRUE(tune->Playing());
    // The end is judged by the clock, which a starved audio thread can fall behind: wait for
    // the note itself.
    WaitUntil([&] { return firstSound.load() >= 0; });
    return firstSound.load() < 0 ? -1 : firstSound.load() - mark;
  };

  tune->Play();
  SDL_Delay(silenceMs / 2);
  tune->Stop();
  EXPECT_FALSE(tune->Playing());
  EXPECT_FALSE(tune->AtEnd());
  SDL_Delay(300);
  EXPECT_FALSE(tune->AtEnd());  // paused, not running out
  long frames = playUntilTheNote();
  EXPECT_GE(frames, 0);
  EXPECT_LT(frames, halfway) << "resumed where it stopped";

  // Starting over once it has ended, as a tune played again does.
  WaitUntil([&] { return tune->AtEnd(); });
  ASSERT_TRUE(tune->AtEnd());
  tune->Rewind();
  EXPECT_FALSE(tune->AtEnd());
  EXPECT_GT(playUntilTheNote(), halfway) << "from the start after its end";

  // And from the middle.
  tune->Rewind();
  tune->Play();
  SDL_Delay(silenceMs / 2);
  tune->Rewind();
  EXPECT_FALSE(tune->Playing());
  EXPECT_GT(playUntilTheNote(), halfway) << "from the start after a rewind mid-way";
  Mix_SetPostMix(nullptr, nullptr);
}

TEST_F(SdlSound, OpenFailuresSayWhy) {
  struct Case {
    std::string path, reason;
  } cases[] = {
      {dir_ + "missing.mid", "No such file"},
      {::testing::TempDir(), "Is a directory"},
      {Write("wave.mid", Wave(50)), "not a Standard MIDI file"},
      {Write("empty.mid", ""), "not a Standard MIDI file"},
  };
  auto audio = platform::sdl::Audio::Create();
  auto tune = audio->CreateMidiDevice();
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(tune->Open(c.path, error)) << c.path;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
    EXPECT_FALSE(tune->Playing());
  }
}

TEST_F(SdlSound, WithoutAnAudioDeviceEverythingFailsQuietly) {
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "no-such-driver", SDL_HINT_OVERRIDE);
  auto audio = platform::sdl::Audio::Create();
  auto tune = audio->CreateMidiDevice();
  std::string error;
  EXPECT_FALSE(tune->Open(Write("fine.mid", Tune(0, 100)), error));
  EXPECT_NE(error.find("no audio device"), std::string::npos) << error;
  tune->Play();
  EXPECT_FALSE(tune->Playing());
  std::string wave = Wave(20);
  EXPECT_FALSE(audio->PlayWave("BEEP", reinterpret_cast<const unsigned char*>(wave.data()),
                               wave.size(), true));
}

TEST_F(SdlSound, EffectsOverlapAndSyncWaitsForTheEnd) {
  auto audio = platform::sdl::Audio::Create();
  std::string wave = Wave(300);
  const auto* bytes = reinterpret_cast<const unsigned char*>(wave.data());
  ASSERT_TRUE(audio->PlayWave("A", bytes, wave.size(), false));
  ASSERT_TRUE(audio->PlayWave("A", bytes, wave.size(), false));
  EXPECT_EQ(Mix_Playing(-1), 2);  // the second did not cut the first off
  Mix_HaltChannel(-1);
  ASSERT_TRUE(audio->PlayWave("A", bytes, wave.size(), true));
  EXPECT_EQ(Mix_Playing(-1), 0);
  std::string junk = "RIFF0000WAVEjunk";
  EXPECT_FALSE(audio->PlayWave("JUNK", reinterpret_cast<const unsigned char*>(junk.data()),
                               junk.size(), false));
}

TEST(SdlSoundFont, IsTheSmallGeneralMidiFontNeverTheDefaultLink) {
  std::string font = platform::sdl::FindSoundFont();
  EXPECT_EQ(font.find("default-GM"), std::string::npos) << font;
  if (std::ifstream("/usr/share/sounds/sf2/TimGM6mb.sf2")) {
    EXPECT_EQ(font, "/usr/share/sounds/sf2/TimGM6mb.sf2");
  }
}

// ---- Window and input, on SDL's dummy video driver ----

class SdlWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // Never a real window from a unit test; the real-window tests run the program itself.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    try {
      os = platform::CreateSdlBackend();
    } catch (const platform::Exception& e) {
      GTEST_SKIP() << "no video device: " << e.what();
    }
    window = platform::sdl::WindowOf(*os);
    ASSERT_NE(window, nullptr);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
  }
  void TearDown() override {
    os.reset();
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  }

  // The next event that is not an Expose; type None when there is none. SDL ends a round of
  // polling at the events that were queued when it began, so a second round may hold more.
  Event Next() {
    Event ev;
    for (int round = 0; round < 2; ++round) {
      while (os->PollEvent(ev)) {
        if (ev.type != Event::Expose) return ev;
      }
    }
    return Event();
  }

  void Push(SDL_Event e) {
    e.common.timestamp = SDL_GetTicks();
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  void PushButton(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = SDL_GetWindowID(window);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    Push(e);
  }
  void PushKey(SDL_Keycode sym, Uint16 mod) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = SDL_GetWindowID(window);
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    Push(e);
  }

  std::unique_ptr<platform::Backend> os;
  SDL_Window* window = nullptr;
};

TEST_F(SdlWindow, SwitchedModeShowsThePictureOverTheWholeDisplay) {
  SDL_Rect display;
  ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0);
  int w, h;
  os->ScreenSize(w, h);
  EXPECT_EQ(w, display.w);
  EXPECT_EQ(h, display.h);
  platform::DisplayMode desktop;
  ASSERT_TRUE(os->CurrentMode(desktop));
  EXPECT_EQ(desktop.width, display.w);
  EXPECT_EQ(desktop.bitsPerPixel, 32);

  EXPECT_FALSE(os->SwitchMode({800, 600, desktop.bitsPerPixel}));
  EXPECT_FALSE(os->SwitchMode({640, 480, 8}));
  ASSERT_TRUE(os->SwitchMode({640, 480, desktop.bitsPerPixel}));
  // What the game does next, in the 640 by 480 screen.
  platform::Window& frame = *os->OwnWindow();
  frame.SetBordered(false);
  frame.SetAlwaysOnTop(true);
  frame.SetPosition(0, 0);
  frame.SetClientSize(640, 480);
  os->ShowWindow();
  os->ScreenSize(w, h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  platform::DisplayMode now;
  os->CurrentMode(now);
  EXPECT_EQ(now.width, 640);
  int fl, ft, fr, fb;
  frame.FrameExtents(fl, ft, fr, fb);
  EXPECT_EQ(fl + ft + fr + fb, 0);

  int ww, wh;
  SDL_GetWindowSize(window, &ww, &wh);
  EXPECT_EQ(ww, display.w);
  EXPECT_EQ(wh, display.h);

  platform::TBitmap picture;
  picture.SetWidth(640);
  picture.SetHeight(480);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      picture.Canvas().SetPixel(x, y,
                                {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                 static_cast<std::uint8_t>((x >> 8) | (y >> 8) << 2)});
    }
  }
  os->Present(picture);
  SDL_Surface* shown = SDL_GetWindowSurface(window);
  ASSERT_NE(shown, nullptr);
  Box box = platform::scaling::EvenFit(ww, wh, 640, 480, 40).box;
  // Clicks at the picture's corners and middle land where the shown pixel says.
  const SDL_Point points[] = {{box.x, box.y},
                              {box.x + box.w - 1, box.y + box.h - 1},
                              {box.x + box.w / 2, box.y + box.h / 3},
                              {box.x + box.w - 1, box.y}};
  for (const SDL_Point& p : points) {
    Uint32 pixel = static_cast<Uint32*>(shown->pixels)[p.y * shown->pitch / 4 + p.x];
    Uint8 r, g, b;
    SDL_GetRGB(pixel, shown->format, &r, &g, &b);
    int shownX = r | (b & 3) << 8, shownY = g | (b >> 2) << 8;
    PushButton(SDL_MOUSEBUTTONDOWN, p.x, p.y);
    Event ev = Next();
    ASSERT_EQ(ev.type, Event::MouseDown);
    EXPECT_EQ(ev.button, 1);
    EXPECT_EQ(ev.x, shownX) << p.x << "," << p.y;
    EXPECT_EQ(ev.y, shownY) << p.x << "," << p.y;
  }

  ASSERT_TRUE(os->RestoreMode());
  SDL_GetWindowSize(window, &ww, &wh);
  EXPECT_EQ(ww, 640);
  EXPECT_EQ(wh, 480);
  EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_BORDERLESS);
  EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN);
  os->ScreenSize(w, h);
  EXPECT_EQ(w, display.w);
  // Back in the window, a click is where it is.
  PushButton(SDL_MOUSEBUTTONUP, 17, 33);
  Event ev = Next();
  ASSERT_EQ(ev.type, Event::MouseUp);
  EXPECT_EQ(ev.x, 17);
  EXPECT_EQ(ev.y, 33);
}

TEST_F(SdlWindow, KeysTheNameFieldUsesAreTranslatedAndOthersSkipped) {
  struct Case {
    SDL_Keycode sym;
    Uint16 mod;
    Key key;  // Unknown: no event
  } cases[] = {
      {SDLK_RETURN, 0, Key::Return},
      {SDLK_KP_ENTER, 0, Key::Return},
      {SDLK_BACKSPACE, 0, Key::Backspace},
      {SDLK_DELETE, 0, Key::Delete},
      {SDLK_LEFT, 0, Key::Left},
      {SDLK_RIGHT, 0, Key::Right},
      {SDLK_HOME, 0, Key::Home},
      {SDLK_END, 0, Key::End},
      {SDLK_ESCAPE, 0, Key::Escape},
      {SDLK_v, KMOD_LCTRL, Key::Paste},
      {SDLK_v, KMOD_RCTRL, Key::Paste},
      {SDLK_INSERT, KMOD_LSHIFT, Key::Paste},
      {SDLK_v, 0, Key::Unknown},
      {SDLK_a, KMOD_LCTRL, Key::Unknown},
      {SDLK_F1, 0, Key::F1},
      {SDLK_F2, 0, Key::Unknown},
      {SDLK_SLASH, KMOD_LSHIFT, Key::Question},
      {SDLK_SLASH, 0, Key::Unknown},
      {SDLK_p, 0, Key::P},
      {SDLK_p, KMOD_LCTRL, Key::Unknown},
      {SDLK_UP, 0, Key::Up},
      {SDLK_DOWN, 0, Key::Down},
      {SDLK_PAGEUP, 0, Key::PageUp},
      {SDLK_PAGEDOWN, 0, Key::PageDown},
      {SDLK_SPACE, 0, Key::Space},
      {SDLK_z, 0, Key::Z},
      {SDLK_z, KMOD_LCTRL, Key::Unknown},
      {SDLK_1, 0, Key::Digit1},
      {SDLK_KP_2, 0, Key::Digit2},
      {SDLK_3, 0, Key::Digit3},
      {SDLK_KP_3, 0, Key::Digit3},
      {SDLK_4, 0, Key::Unknown},
      {SDLK_w, 0, Key::W},
      {SDLK_w, KMOD_LCTRL, Key::Unknown},
  };
  for (const Case& c : cases) {
    PushKey(c.sym, c.mod);
    PushKey(SDLK_ESCAPE, 0);  // a marker, so a skipped key shows as the marker coming first
    Event ev = Next();
    ASSERT_EQ(ev.type, Event::KeyDown) << SDL_GetKeyName(c.sym);
    if (c.key == Key::Unknown) {
      EXPECT_EQ(ev.key, Key::Escape) << SDL_GetKeyName(c.sym);
    } else {
      EXPECT_EQ(ev.key, c.key) << SDL_GetKeyName(c.sym);
      EXPECT_EQ(Next().key, Key::Escape);
    }
  }
}

// F11 and Alt+Return are the full-screen key, never a Return for the name field; a held key
// switches once.
TEST_F(SdlWindow, FullScreenKeysAreTheirOwnEvent) {
  struct Case {
    SDL_Keycode sym;
    Uint16 mod;
    bool repeat;
    bool screenKey;
  } cases[] = {
      {SDLK_F11, 0, false, true},
      {SDLK_RETURN, KMOD_LALT, false, true},
      {SDLK_RETURN, KMOD_RALT, false, true},
      {SDLK_KP_ENTER, KMOD_LALT, false, true},
      {SDLK_F11, 0, true, false},
      {SDLK_RETURN, KMOD_LALT, true, false},
      {SDLK_F10, 0, false, false},
  };
  for (const Case& c : cases) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = SDL_GetWindowID(window);
    e.key.state = SDL_PRESSED;
    e.key.repeat = c.repeat ? 1 : 0;
    e.key.keysym.sym = c.sym;
    e.key.keysym.mod = c.mod;
    Push(e);
    PushKey(SDLK_ESCAPE, 0);  // a marker
    Event ev = Next();
    if (c.screenKey) {
      EXPECT_EQ(ev.type, Event::ScreenKey) << SDL_GetKeyName(c.sym) << " " << c.mod;
      ev = Next();
    }
    EXPECT_EQ(ev.type, Event::KeyDown) << SDL_GetKeyName(c.sym) << " " << c.mod;
    EXPECT_EQ(ev.key, Key::Escape) << SDL_GetKeyName(c.sym) << " " << c.mod;
  }
}

TEST_F(SdlWindow, AHeldKeySaysItRepeats) {
  for (Uint8 repeat : {0, 1}) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = SDL_GetWindowID(window);
    e.key.state = SDL_PRESSED;
    e.key.repeat = repeat;
    e.key.keysym.sym = SDLK_RIGHT;
    Push(e);
    Event ev = Next();
    ASSERT_EQ(ev.type, Event::KeyDown);
    EXPECT_EQ(ev.repeat, repeat != 0);
  }
}

// SDL's virtual joystick with the standard pad layout stands in for a plugged-in controller.
TEST_F(SdlWindow, AGameControllerPluggedInPressedAndPulled) {
  // The dummy window never has the focus that pad input otherwise waits for.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  os->ShowWindow();  // pads are asked for once the window shows
  while (Next().type != Event::None) {
  }
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "test pad";
  int index = SDL_JoystickAttachVirtualEx(&desc);
  if (index < 0) GTEST_SKIP() << "no virtual joystick: " << SDL_GetError();
  Event ev = Next();
  ASSERT_EQ(ev.type, Event::PadAdded);
  const int device = ev.device;
  SDL_Joystick* stick = SDL_JoystickFromInstanceID(device);
  ASSERT_NE(stick, nullptr);

  struct Case {
    int button;
    platform::PadButton pad;
  } cases[] = {
      {SDL_CONTROLLER_BUTTON_A, platform::PadButton::A},
      {SDL_CONTROLLER_BUTTON_B, platform::PadButton::B},
      {SDL_CONTROLLER_BUTTON_START, platform::PadButton::Start},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, platform::PadButton::Left},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, platform::PadButton::RightShoulder},
  };
  for (const Case& c : cases) {
    SDL_JoystickSetVirtualButton(stick, c.button, SDL_PRESSED);
    SDL_JoystickUpdate();
    ev = Next();
    EXPECT_EQ(ev.type, Event::PadDown) << c.button;
    EXPECT_EQ(ev.pad, c.pad) << c.button;
    EXPECT_EQ(ev.device, device);
    SDL_JoystickSetVirtualButton(stick, c.button, SDL_RELEASED);
    SDL_JoystickUpdate();
    ev = Next();
    EXPECT_EQ(ev.type, Event::PadUp) << c.button;
    EXPECT_EQ(ev.pad, c.pad) << c.button;
  }
  SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, -30000);
  SDL_JoystickUpdate();
  ev = Next();
  EXPECT_EQ(ev.type, Event::PadMotion);
  EXPECT_EQ(ev.axis, platform::PadAxis::LeftY);
  EXPECT_EQ(ev.value, -30000);
  // The right stick moves nothing in the game.
  SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_RIGHTX, 30000);
  SDL_JoystickUpdate();
  EXPECT_EQ(Next().type, Event::None);

  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
  do {
    ev = Next();
  } while (ev.type == Event::PadMotion);  // the axes may fall back to rest first
  EXPECT_EQ(ev.type, Event::PadRemoved);
  EXPECT_EQ(ev.device, device);
  SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
}

// A wait that handles no input reads the window system (an exposure is answered there and
// then) but leaves the input and the close request queued, in order, as they came.
TEST_F(SdlWindow, WaitHandlingNoInputKeepsTheInputQueuedInOrder) {
  platform::TBitmap picture;
  picture.SetWidth(640);
  picture.SetHeight(480);
  os->Present(picture);
  SDL_Event e{};
  PushButton(SDL_MOUSEBUTTONDOWN, 5, 5);
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_EXPOSED;
  e.window.windowID = SDL_GetWindowID(window);
  Push(e);
  PushKey(SDLK_RETURN, 0);
  PushButton(SDL_MOUSEBUTTONUP, 5, 5);
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  Push(e);

  Uint32 start = SDL_GetTicks();
  os->Delay(60);
  EXPECT_GE(SDL_GetTicks() - start, 60u);

  std::vector<Event::Type> left;
  Event ev;
  for (int round = 0; round < 2; ++round) {
    while (os->PollEvent(ev)) left.push_back(ev.type);
  }
  EXPECT_EQ(left, (std::vector<Event::Type>{Event::MouseDown, Event::KeyDown, Event::MouseUp,
                                            Event::CloseRequest}));
}

// Nothing dragged onto the window reaches the game or stays behind in memory.
TEST_F(SdlWindow, DroppedFilesAreIgnored) {
  for (Uint32 type : {SDL_DROPFILE, SDL_DROPTEXT}) {
    SDL_Event e{};
    e.type = type;
    e.drop.file = SDL_strdup("/tmp/dropped");
    e.drop.windowID = SDL_GetWindowID(window);
    if (SDL_PushEvent(&e) != 1) SDL_free(e.drop.file);
  }
  EXPECT_EQ(Next().type, Event::None);
}

TEST_F(SdlWindow, TextCloseAndTheQueue) {
  os->StartTextInput(50, 200, 121, 21);
  SDL_Event e{};
  e.type = SDL_TEXTEDITING;
  SDL_strlcpy(e.edit.text, "やまだ", sizeof e.edit.text);
  e.edit.start = 2;
  Push(e);
  e = SDL_Event{};
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, "山田", sizeof e.text.text);
  Push(e);
  e = SDL_Event{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  e.window.windowID = SDL_GetWindowID(window);
  Push(e);

  // Waiting takes nothing from the queue.
  os->WaitEvent(1000);
  Event ev = Next();
  EXPECT_EQ(ev.type, Event::TextEditing);
  EXPECT_EQ(ev.text, "やまだ");
  EXPECT_EQ(ev.cursor, 2);
  ev = Next();
  EXPECT_EQ(ev.type, Event::TextInput);
  EXPECT_EQ(ev.text, "山田");
  EXPECT_EQ(Next().type, Event::CloseRequest);
  EXPECT_EQ(Next().type, Event::None);

  // Dropping mouse input keeps the keys.
  PushButton(SDL_MOUSEBUTTONDOWN, 5, 5);
  e = SDL_Event{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = SDL_GetWindowID(window);
  Push(e);
  PushKey(SDLK_RETURN, 0);
  PushButton(SDL_MOUSEBUTTONUP, 5, 5);
  std::vector<Event::Type> taken;
  while (os->TakeMouseEvent(ev)) taken.push_back(ev.type);
  EXPECT_EQ(taken, (std::vector<Event::Type>{Event::MouseDown, Event::MouseMove, Event::MouseUp}));
  ev = Next();
  EXPECT_EQ(ev.type, Event::KeyDown);
  EXPECT_EQ(Next().type, Event::None);
}

}  // namespace

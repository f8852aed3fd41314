// The player's world-ranking choice, in a small file of its own beside pekoto.dat (which stays
// as it is): key=value lines, read with a bound and checked, replaced whole.
#pragma once

#include <string>

#include "app/world_panel.h"
#include "platform/files.h"
#include "platform/text.h"

namespace world {

struct Settings {
  bool on = false;            // off until the player switches it on
  std::string address;        // the service, e.g. https://ranking.example.org; empty: none set
  platform::AnsiString name;  // code page 932; sent for a game that did not rank at home
};

class SettingsFile {
 public:
  static constexpr const char* kFileName = "world.conf";
  static constexpr std::size_t kMaxBytes = 4096;
  static constexpr std::size_t kMaxKeptBytes = 1 << 20;  // the most copied aside
  static constexpr std::size_t kMaxAddress = WorldSetup::kAddressBytes;
  static constexpr std::size_t kMaxName = 16;  // bytes of code page 932, as the game's names

  explicit SettingsFile(platform::FileStore& files, std::string path = kFileName);

  // The stored settings, or the defaults when there are none. A file that is not one of ours
  // (too long, an unknown key, a bad value) is kept aside as world.conf.damaged and the
  // defaults are used; `why` says what was wrong.
  Settings Load(std::string* why = nullptr);
  bool Save(const Settings& s, std::string* error = nullptr);

  // Checks of what a player gives on the command line; false with the reason (UTF-8).
  static bool CheckAddress(const std::string& address, std::string* why);
  // The name from UTF-8, as the game keeps names.
  static bool NameFromUtf8(const std::string& utf8, platform::AnsiString& name, std::string* why);

 private:
  platform::FileStore& files_;
  std::string path_;
};

}  // namespace world

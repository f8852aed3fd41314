/*
 * Turns the settings into key=value text and back, and checks addresses and names. Load puts each
 * value through the same CheckAddress and NameFromUtf8 that serve the command line, and the first
 * problem discards everything read, so callers get either a fully checked set or the defaults.
 * Save checks nothing, so its caller must pass values that would survive Load.
 */
#include "app/world/world_settings.h"

#include <utility>

#include "app/world/world_client.h"

namespace world {

namespace {

// Asks nothing: a client on it only checks an address.
class NoHttp : public platform::HttpClient {
 public:
  platform::HttpAnswer Send(const platform::HttpRequest&) override { return {}; }
};

bool HasControl(const std::string& s) {
  // Unsigned, so UTF-8 bytes from 0x80 up do not turn negative and count as control characters:
  // 0xE3 is 227 here, but -29 as a signed char.
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

void Say(std::string* out, const std::string& what) {
  if (out) *out = what;
}

}  // namespace

SettingsFile::SettingsFile(platform::FileStore& files, std::string path)
    : files_(files), path_(std::move(path)) {}

bool SettingsFile::CheckAddress(const std::string& address, std::string* why) {
  if (address.empty() || address.size() > kMaxAddress) {
    Say(why, "the address must be 1 to " + std::to_string(kMaxAddress) + " bytes");
    return false;
  }
  NoHttp none;
  return WorldClient(none, address).Usable(why);
}

// The limit counts converted bytes: eight two-byte kanji make 16 and pass, nine make 18 and fail.
// `name` is written only on success.
bool SettingsFile::NameFromUtf8(const std::string& utf8, platform::AnsiString& name,
                                std::string* why) {
  platform::AnsiString cp932;
  if (HasControl(utf8) || !platform::TrySjis(utf8, cp932)) {
    Say(why, "the name has a character the game cannot show");
    return false;
  }
  if (cp932.size() > kMaxName) {
    Say(why, "the name is longer than " + std::to_string(kMaxName) + " bytes of code page 932");
    return false;
  }
  name = cp932;
  return true;
}

Settings SettingsFile::Load(std::string* why) {
  Settings s;
  std::string bytes;
  bool whole = false;
  // A file that cannot be read gives the defaults without a reason in `why`.
  if (!files_.Read(path_, kMaxBytes, bytes, whole)) return s;
  std::string problem;
  if (!whole) problem = "longer than " + std::to_string(kMaxBytes) + " bytes";
  for (std::size_t at = 0; problem.empty() && at < bytes.size();) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::size_t eq = line.find('=');
    const std::string key = line.substr(0, eq);
    // Only the first '=' splits, so name=a=b gives the value a=b.
    const std::string value = eq == std::string::npos ? "" : line.substr(eq + 1);
    if (eq == std::string::npos) {
      problem = "a line without '='";
    } else if (key == "on") {
      if (value != "0" && value != "1") problem = "on= is 0 or 1";
      s.on = value == "1";
    } else if (key == "address") {
      std::string reason;
      if (!value.empty() && !CheckAddress(value, &reason)) problem = reason;
      s.address = value;
    } else if (key == "name") {
      std::string reason;
      if (!value.empty() && !NameFromUtf8(value, s.name, &reason)) problem = reason;
    } else {
      problem = "an unknown key";
    }
  }
  if (problem.empty()) return s;
  // Kept aside whole, so a hand edit is not lost; the choice falls back to off.
  if (!whole) files_.Read(path_, kMaxKeptBytes, bytes, whole);
  std::string replaced, error;
  // A file of 5000 bytes fails the first read's limit of 4096 but fits the second's 1048576, so it
  // is copied. One still not whole is never copied in part; only the message differs. The file at
  // path_ is left as it was.
  if (whole && files_.Replace(path_ + ".damaged", bytes, replaced, error)) {
    Say(why, files_.FullPath(path_) + ": " + problem + "; kept as " + path_ + ".damaged");
  } else {
    Say(why, files_.FullPath(path_) + ": " + problem + "; the world ranking stays off");
  }
  return Settings{};
}

// The heading starts with '#', which Load skips, and an empty address or name is written as a bare
// key, which Load accepts. A line break inside a value would start a new line and spoil the file.
bool SettingsFile::Save(const Settings& s, std::string* error) {
  std::string text = "# World ranking of 見極王: mikiwame --world URL | on | off\n";
  text += std::string("on=") + (s.on ? "1" : "0") + "\n";
  text += "address=" + s.address + "\n";
  text += "name=" + platform::ToUtf8(s.name) + "\n";
  std::string replaced, why;
  if (files_.Replace(path_, text, replaced, why)) return true;
  Say(error, why);
  return false;
}

}  // namespace world

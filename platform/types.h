// Small value types shared by the platform layer and the game.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace platform {

struct TColor {
  std::uint8_t r, g, b;
  bool operator==(const TColor& o) const { return r == o.r && g == o.g && b == o.b; }
  bool operator!=(const TColor& o) const { return !(*this == o); }
};

constexpr TColor clAqua{0, 255, 255};
constexpr TColor clWhite{255, 255, 255};
constexpr TColor clYellow{255, 255, 0};
constexpr TColor clRed{255, 0, 0};
constexpr TColor clGray{128, 128, 128};
constexpr TColor clBlack{0, 0, 0};
constexpr TColor clLime{0, 255, 0};

struct TPoint {
  int x, y;
};

// Right and Bottom are exclusive, as on the old platform.
struct TRect {
  int Left, Top, Right, Bottom;
};

// Root of the objects whose events carry a Sender.
class TObject {
 public:
  virtual ~TObject() = default;
};

// The platform's errors. what() is the technical detail (UTF-8) for standard error; player()
// is what the error box tells the player, in Japanese (the texts are in platform/messages.h).
// An error with no text for the player shows its detail, as before.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& what, std::string player = {})
      : std::runtime_error(what), player_(std::move(player)) {}
  const std::string& player() const { return player_; }

 private:
  std::string player_;
};

// A file that cannot be opened or read; the message names the file.
class EFOpenError : public Exception {
 public:
  using Exception::Exception;
};

// A text that is not a whole number in an accepted form.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// The music player's errors.
class EMCIDeviceError : public Exception {
 public:
  using Exception::Exception;
};

// No tune can play on this machine at all (no sound output).
class ENoSoundOutput : public EMCIDeviceError {
 public:
  using EMCIDeviceError::EMCIDeviceError;
};

}  // namespace platform

#include "platform/text.h"

#include <iconv.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

#include "platform/types.h"

namespace platform {

namespace {

// One descriptor per direction, opened once: opening one costs more than converting a line.
iconv_t Descriptor(const char* to, const char* from) {
  static iconv_t toCp932 = reinterpret_cast<iconv_t>(-1);
  static iconv_t toUtf8 = reinterpret_cast<iconv_t>(-1);
  iconv_t& cd = std::strcmp(to, "CP932") == 0 ? toCp932 : toUtf8;
  if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw Exception("text conversion is not available");
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  return cd;
}

// Converts as much as it can; stops at the first byte sequence it cannot take.
// Returns false on such a stop and leaves `consumed` at the bytes converted.
bool Convert(const char* to, const char* from, const std::string& in, std::string& out,
             std::size_t& consumed) {
  iconv_t cd = Descriptor(to, from);
  out.clear();
  char* src = const_cast<char*>(in.data());
  std::size_t left = in.size();
  char buf[256];
  bool ok = true;
  while (left > 0) {
    char* dst = buf;
    std::size_t room = sizeof buf;
    std::size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buf, dst - buf);
    if (r == static_cast<std::size_t>(-1)) {
      if (errno == E2BIG) continue;
      ok = false;
      break;
    }
  }
  consumed = in.size() - left;
  return ok;
}

}  // namespace

bool TrySjis(const std::string& utf8, AnsiString& out) {
  std::size_t consumed = 0;
  return Convert("CP932", "UTF-8", utf8, out, consumed);
}

AnsiString Sjis(const std::string& utf8) {
  AnsiString out;
  if (!TrySjis(utf8, out)) throw EConvertError("\"" + utf8 + "\" has no code page 932 form");
  return out;
}

std::string ToUtf8(const AnsiString& cp932) {
  bool ascii = true;
  for (char c : cp932) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return cp932;
  std::string result;
  std::size_t pos = 0;
  while (pos < cp932.size()) {
    std::string part;
    std::size_t consumed = 0;
    bool ok = Convert("UTF-8", "CP932", cp932.substr(pos), part, consumed);
    result += part;
    pos += consumed;
    if (!ok) {
      result += "\xEF\xBF\xBD";  // U+FFFD
      pos += 1;
    }
  }
  return result;
}

int Cp932CharLen(const AnsiString& s, std::size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
  return (lead && i + 1 < s.size()) ? 2 : 1;
}

int Cp932CharCount(const AnsiString& s) {
  int n = 0;
  for (std::size_t i = 0; i < s.size(); i += Cp932CharLen(s, i)) ++n;
  return n;
}

AnsiString IntToStr(std::int32_t v) {
  return std::to_string(v);
}

bool TryStrToInt(const AnsiString& s, std::int32_t& out) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16, ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16, i += 2;
  }
  if (i >= s.size()) return false;
  std::uint64_t value = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return false;
    }
    value = value * base + digit;
    if (value > 0xFFFFFFFFull) return false;
  }
  if (base == 16) {
    // Hexadecimal takes the full 32 bits, as a bit pattern.
    std::int32_t v = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    out = negative ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v)) : v;
    return true;
  }
  if (negative ? value > 2147483648ull : value > 2147483647ull) return false;
  out = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(value))
                 : static_cast<std::int32_t>(value);
  return true;
}

std::int32_t StrToInt(const AnsiString& s) {
  std::int32_t v;
  if (!TryStrToInt(s, v)) throw EConvertError("'" + ToUtf8(s) + "' is not a valid integer value");
  return v;
}

}  // namespace platform

/*
 * Measures code page 932 text, converts between numbers and text, and quotes UTF-8 for JSON.
 * Counting characters rests on the length function, which looks at the lead byte alone, so a walk
 * must start at a character boundary. The functions share no state, and a failed parse leaves its
 * output untouched.
 */
#include "platform/text.h"

#include <climits>

#include "platform/types.h"

namespace platform {

int Cp932CharLen(const AnsiString& s, std::size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
  // A lead byte that ends the text counts as one byte, so stepping by this length never passes the
  // end.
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
  // A lone sign or prefix, such as "-" or "$", ends here.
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
    // Checked at each digit, so value stays below 2^36 and cannot wrap however long the text is.
    if (value > 0xFFFFFFFFull) return false;
  }
  if (base == 16) {
    // Hexadecimal takes the full 32 bits, as a bit pattern.
    std::int32_t v = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    // Negated as unsigned, since negating the lowest int32 would overflow: "-$1" gives -1.
    out = negative ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v)) : v;
    return true;
  }
  if (negative ? value > 2147483648ull : value > 2147483647ull) return false;
  out = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(value))
                 : static_cast<std::int32_t>(value);
  return true;
}

std::string JsonString(const std::string& utf8) {
  std::string out = "\"";
  // Unsigned, so that UTF-8 bytes from 0x80 up don't compare as below 0x20.
  for (unsigned char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      static const char hex[] = "0123456789abcdef";
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace platform

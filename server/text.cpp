/*
 * Turns outside text into a form the service can store, or refuses it. A name passes a cheap
 * length check, a UTF-8 and control character scan, and a conversion to code page 932 where its
 * real length is counted; what is kept is the result converted back. Base64 is decoded strictly in
 * groups of four. The functions share no state, and each conversion opens and closes its own iconv
 * handle.
 */
#include "server/text.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

namespace mikiwame::server {

namespace {

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// iconv in one go; nullopt when any input cannot be converted.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // Four times the input is enough both ways: going to UTF-8 the worst case is a half-width kana,
  // one byte that becomes three.
  std::string out(in.size() * 4 + 8, '\0');
  char* inp = const_cast<char*>(in.data());
  std::size_t inleft = in.size();
  char* outp = out.data();
  std::size_t outleft = out.size();
  std::size_t r = iconv(cd, &inp, &inleft, &outp, &outleft);
  // The call without input flushes what the converter still holds, and must come before the output
  // is measured.
  if (r != static_cast<std::size_t>(-1)) r = iconv(cd, nullptr, nullptr, &outp, &outleft);
  iconv_close(cd);
  // A reversible conversion only: iconv counts irreversible ones in r.
  if (r != 0 || inleft != 0) return std::nullopt;
  out.resize(out.size() - outleft);
  return out;
}

// True for malformed UTF-8 and for any C0 or C1 control character or DEL.
bool HasControlOrBadUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::uint32_t cp;
    int n;
    if (c < 0x80) {
      cp = c;
      n = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      n = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      n = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      n = 4;
    } else {
      return true;
    }
    // Tested before the continuation bytes are read, so a sequence cut off at the end never reads
    // past the text.
    if (i + n > s.size()) return true;
    for (int k = 1; k < n; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return true;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Smallest code point for each sequence length. C0 AF decodes to 0x2F, below the 0x80 that two
    // bytes need, so it is refused as overlong.
    static const std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return true;
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return true;
    i += n;
  }
  return false;
}

}  // namespace

std::optional<std::string> DecodeBase64(std::string_view text, std::size_t max_bytes) {
  if (text.size() % 4 != 0) return std::nullopt;
  // Padding can take up to two bytes off, hence the + 2: with a limit of 16, 24 characters give 18
  // here and pass, and the exact size is checked at the end.
  if (text.size() / 4 * 3 > max_bytes + 2) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text[i + k];
      // '=' counts as padding only in the last two places of the last group; anywhere else
      // Base64Value gives -1 and the text is refused.
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      if (pad) return std::nullopt;  // data after '='
      v[k] = Base64Value(c);
      if (v[k] < 0) return std::nullopt;
    }
    // "YQ==" gives 24 and 16, so n is 0x610000 and its top byte is 'a'; two pads drop the other
    // two bytes.
    std::uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out.push_back(static_cast<char>(n >> 16));
    if (pad < 2) out.push_back(static_cast<char>((n >> 8) & 0xFF));
    if (pad < 1) out.push_back(static_cast<char>(n & 0xFF));
  }
  if (out.size() > max_bytes) return std::nullopt;
  return out;
}

std::string EncodeBase64(std::string_view bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Without the cast a byte from 0x80 up could be negative and spoil the bits of its neighbours.
    std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
    out.push_back(kAlphabet[(n >> 18) & 63]);
    out.push_back(kAlphabet[(n >> 12) & 63]);
    out.push_back(i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=');
    out.push_back(i + 2 < bytes.size() ? kAlphabet[n & 63] : '=');
  }
  return out;
}

NameCheck CheckName(std::string_view utf8) {
  NameCheck r;
  // Sixteen bytes of code page 932 make at most 48 in UTF-8, so this early cut refuses no name
  // that would fit.
  if (utf8.size() > 64) {
    r.reason = "name longer than 16 bytes of code page 932";
    return r;
  }
  if (HasControlOrBadUtf8(utf8)) {
    r.reason = "name has control characters or is not UTF-8";
    return r;
  }
  auto sjis = Convert("CP932", "UTF-8", utf8);
  if (!sjis) {
    r.reason = "name has characters code page 932 cannot hold";
    return r;
  }
  if (sjis->size() > 16) {
    r.reason = "name longer than 16 bytes of code page 932";
    return r;
  }
  if (sjis->empty()) {
    r.name = "dummy";
    return r;
  }
  auto back = Convert("UTF-8", "CP932", *sjis);
  if (!back) {
    r.reason = "name has characters code page 932 cannot hold";
    return r;
  }
  r.name = *back;
  return r;
}

// The division gives whole seconds and the remainder the milliseconds: 1500 becomes
// 1970-01-01T00:00:01.500Z.
std::string IsoTime(std::int64_t ms) {
  std::time_t s = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&s, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(ms % 1000));
  return buf;
}

}  // namespace mikiwame::server

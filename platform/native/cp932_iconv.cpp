// Code page 932 through the C library's iconv (the desktop and the headless platform). The
// browser's C library has no such converter; it uses the table in platform/web/.
#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "platform/text.h"
#include "platform/types.h"

namespace platform {

namespace {

// One descriptor per direction and thread, opened once: opening one costs more than converting
// a line, and a descriptor keeps a conversion's state.
struct Descriptors {
  iconv_t toCp932 = reinterpret_cast<iconv_t>(-1);
  iconv_t toUtf8 = reinterpret_cast<iconv_t>(-1);
  ~Descriptors() {
    for (iconv_t cd : {toCp932, toUtf8}) {
      if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
  }
};

iconv_t Descriptor(const char* to, const char* from) {
  thread_local Descriptors open;
  iconv_t& cd = std::strcmp(to, "CP932") == 0 ? open.toCp932 : open.toUtf8;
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

}  // namespace platform

// Code page 932 from a table made at build time from the desktop's converter (the browser's C
// library has none), with the same rules: an undecodable byte becomes U+FFFD and one byte is
// skipped; a character without a code page 932 form fails the whole text.
#include <algorithm>
#include <cstdint>

#include "platform/text.h"
#include "platform/types.h"

namespace platform {

namespace {

// One row of either table. In kDecode the key is the code page 932 code and the value the
// character; in kEncode it is the other way round. Rows must be sorted by key, because Find
// searches by halves.
struct Cp932Pair {
  std::uint32_t key, value;
};

#include "cp932_table.inc"

// Binary search for an exact key. `value` is written only on a hit, so a miss leaves the caller's
// variable as it was.
bool Find(const Cp932Pair* begin, const Cp932Pair* end, std::uint32_t key, std::uint32_t& value) {
  const Cp932Pair* it = std::lower_bound(
      begin, end, key, [](const Cp932Pair& p, std::uint32_t k) { return p.key < k; });
  if (it == end || it->key != key) return false;
  value = it->value;
  return true;
}

void PutUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Next code point of UTF-8 text; false on a malformed sequence.
bool NextUtf8(const std::string& s, std::size_t& i, std::uint32_t& c) {
  unsigned char b = static_cast<unsigned char>(s[i]);
  int n = b < 0x80             ? 0
          : (b & 0xE0) == 0xC0 ? 1
          : (b & 0xF0) == 0xE0 ? 2
          : (b & 0xF8) == 0xF0 ? 3
                               : -1;
  if (n < 0) return false;
  // The lead byte's payload shrinks as the sequence grows: the mask is 0x1F for n = 1, 0x0F for n
  // = 2 and 0x07 for n = 3.
  c = n == 0 ? b : b & (0x3F >> n);
  for (int k = 1; k <= n; ++k) {
    if (i + k >= s.size()) return false;
    unsigned char t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) return false;
    c = c << 6 | (t & 0x3F);
  }
  // The smallest character each length may carry. The bytes C0 80 decode to 0, below 0x80, so that
  // overlong form is refused, as are surrogates.
  static const std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (c < kMin[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  // The index moves only on success; after a failure it still points at the bad sequence.
  i += n + 1;
  return true;
}

}  // namespace

bool TrySjis(const std::string& utf8, AnsiString& out) {
  out.clear();
  const Cp932Pair* end = kEncode + sizeof kEncode / sizeof *kEncode;
  for (std::size_t i = 0; i < utf8.size();) {
    std::uint32_t c = 0, code = 0;
    if (!NextUtf8(utf8, i, c) || !Find(kEncode, end, c, code)) return false;
    // A two-byte code goes out lead byte first: U+3042 is 0x82A0 and becomes 82 A0.
    if (code > 0xFF) out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
  }
  return true;
}

AnsiString Sjis(const std::string& utf8) {
  AnsiString out;
  if (!TrySjis(utf8, out)) throw EConvertError("\"" + utf8 + "\" has no code page 932 form");
  return out;
}

std::string ToUtf8(const AnsiString& cp932) {
  const Cp932Pair* end = kDecode + sizeof kDecode / sizeof *kDecode;
  std::string out;
  for (std::size_t i = 0; i < cp932.size();) {
    unsigned b = static_cast<unsigned char>(cp932[i]);
    std::uint32_t c = 0;
    // The pair is tried before the single byte, since a lead byte means something only with its
    // successor. 82 A0 is looked up as 0x82A0; 41 42 gives 0x4142, which the table lacks, so 41 is
    // then looked up alone.
    if (i + 1 < cp932.size() &&
        Find(kDecode, end, b << 8 | static_cast<unsigned char>(cp932[i + 1]), c)) {
      PutUtf8(out, c);
      i += 2;
    } else if (Find(kDecode, end, b, c)) {
      PutUtf8(out, c);
      i += 1;
    } else {
      out += "\xEF\xBF\xBD";
      i += 1;
    }
  }
  return out;
}

}  // namespace platform

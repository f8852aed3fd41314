// Writes the code page 932 table of the browser build from the C library's iconv, so both
// editions convert alike: every one- and two-byte code iconv decodes, and for each character
// the bytes iconv encodes it to (several codes may decode to one character).
#include <iconv.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// Converts one code on its own. It fails when iconv reports an error, such as a lead byte without
// its second byte, or leaves input unread.
bool Decode(iconv_t cd, const std::string& in, std::u32string& out) {
  char* src = const_cast<char*>(in.data());
  std::size_t left = in.size();
  char32_t buf[4];
  char* dst = reinterpret_cast<char*>(buf);
  std::size_t room = sizeof buf;
  // Puts the converter back in its initial state, so nothing of the previous code carries over
  // into this one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &src, &left, &dst, &room) == static_cast<std::size_t>(-1) || left != 0)
    return false;
  // `room` is what iconv left of the 16 bytes: one character leaves 12, and (16 - 12) / 4 = 1.
  out.assign(buf, (sizeof buf - room) / 4);
  return true;
}

}  // namespace

int main() {
  iconv_t dec = iconv_open("UTF-32LE", "CP932");
  iconv_t enc = iconv_open("CP932", "UTF-32LE");
  if (dec == reinterpret_cast<iconv_t>(-1) || enc == reinterpret_cast<iconv_t>(-1)) return 1;
  std::map<unsigned, char32_t> decode;
  for (unsigned code = 0; code < 0x10000; ++code) {
    std::string in;
    if (code < 0x100) {
      in.push_back(static_cast<char>(code));
    } else {
      unsigned lead = code >> 8;
      // Other first bytes do not begin a two-byte code in code page 932, so the pairs they would
      // form are skipped.
      if (!((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC))) continue;
      in.push_back(static_cast<char>(lead));
      in.push_back(static_cast<char>(code & 0xFF));
    }
    std::u32string out;
    if (Decode(dec, in, out) && out.size() == 1) decode[code] = out[0];
  }
  std::map<char32_t, unsigned> encode;
  for (const auto& [code, ch] : decode) {
    // The answer depends on the character alone, so asking again for a second code of the same
    // character would add nothing.
    if (encode.count(ch)) continue;
    char32_t c = ch;
    char* src = reinterpret_cast<char*>(&c);
    std::size_t left = 4;
    char buf[4];
    char* dst = buf;
    std::size_t room = sizeof buf;
    iconv(enc, nullptr, nullptr, nullptr, nullptr);
    if (iconv(enc, &src, &left, &dst, &room) == static_cast<std::size_t>(-1)) continue;
    std::size_t n = sizeof buf - room;
    // Packed with the lead byte high, the same form as the keys of the decode table: 82 A0 becomes
    // 0x82A0.
    unsigned bytes =
        n == 1 ? static_cast<unsigned char>(buf[0])
               : static_cast<unsigned char>(buf[0]) << 8 | static_cast<unsigned char>(buf[1]);
    encode[ch] = bytes;
  }
  std::printf("// Made by make_cp932_table from the C library's iconv.\n");
  std::printf("static const Cp932Pair kDecode[] = {\n");
  // std::map walks its keys in ascending order, which gives both arrays the sorting that the
  // lookup's binary search relies on.
  for (const auto& [code, ch] : decode)
    std::printf("{0x%X,0x%X},\n", code, static_cast<unsigned>(ch));
  std::printf("};\nstatic const Cp932Pair kEncode[] = {\n");
  for (const auto& [ch, code] : encode)
    std::printf("{0x%X,0x%X},\n", static_cast<unsigned>(ch), code);
  std::printf("};\n");
  return 0;
}

// Little-endian fixed-size numbers and LEB128 varints, written to a string and read back with
// every read bounded by what is left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace replay {

class ByteWriter {
 public:
  std::string out;
  void U8(std::uint8_t v) { out.push_back(static_cast<char>(v)); }
  void U16(std::uint16_t v) { Fixed(v, 2); }
  void U32(std::uint32_t v) { Fixed(v, 4); }
  void U64(std::uint64_t v) { Fixed(v, 8); }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void Var(std::uint64_t v) {
    while (v >= 0x80) {
      U8(static_cast<std::uint8_t>(v | 0x80));
      v >>= 7;
    }
    U8(static_cast<std::uint8_t>(v));
  }
  // Zigzag, so small negative numbers stay short.
  void SVar(std::int64_t v) {
    Var((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
  }
  void Bytes(const std::string& s) {
    Var(s.size());
    out += s;
  }

 private:
  void Fixed(std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
};

// Reads stop at the first fault: every later read fails too, so a caller checks ok() once.
class ByteReader {
 public:
  ByteReader(const char* data, std::size_t size) : p_(data), left_(size) {}
  bool ok() const { return ok_; }
  std::size_t left() const { return left_; }
  bool U8(std::uint8_t& v) {
    if (!Need(1)) return false;
    v = static_cast<std::uint8_t>(*p_++);
    --left_;
    return true;
  }
  bool U16(std::uint16_t& v) { return Fixed(v, 2); }
  bool U32(std::uint32_t& v) { return Fixed(v, 4); }
  bool U64(std::uint64_t& v) { return Fixed(v, 8); }
  bool I32(std::int32_t& v) {
    std::uint32_t u = 0;
    if (!U32(u)) return false;
    v = static_cast<std::int32_t>(u);
    return true;
  }
  bool Var(std::uint64_t& v) {
    v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      std::uint8_t b = 0;
      if (!U8(b)) return false;
      v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) return true;
    }
    return Fail();
  }
  // A varint that must not exceed max.
  bool Var(std::uint64_t& v, std::uint64_t max) { return Var(v) && (v <= max || Fail()); }
  bool SVar(std::int64_t& v) {
    std::uint64_t u = 0;
    if (!Var(u)) return false;
    v = static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
    return true;
  }
  // A signed varint within [-max, max].
  bool SVar32(std::int32_t& v, std::int32_t max) {
    std::int64_t w = 0;
    if (!SVar(w) || w < -max || w > max) return Fail();
    v = static_cast<std::int32_t>(w);
    return true;
  }
  // A length-prefixed string of at most max bytes; the length is checked before allocating.
  bool Bytes(std::string& s, std::size_t max) {
    std::uint64_t n = 0;
    if (!Var(n, max) || !Need(n)) return Fail();
    s.assign(p_, static_cast<std::size_t>(n));
    p_ += n;
    left_ -= static_cast<std::size_t>(n);
    return true;
  }
  // n bytes as they are, added to the end of s.
  bool Append(std::string& s, std::uint64_t n) {
    if (!Need(n)) return false;
    s.append(p_, static_cast<std::size_t>(n));
    p_ += n;
    left_ -= static_cast<std::size_t>(n);
    return true;
  }
  bool Fail() {
    ok_ = false;
    left_ = 0;
    return false;
  }

 private:
  bool Need(std::uint64_t n) { return (ok_ && n <= left_) || Fail(); }
  template <class T>
  bool Fixed(T& v, int n) {
    if (!Need(static_cast<std::uint64_t>(n))) return false;
    std::uint64_t x = 0;
    for (int i = 0; i < n; ++i)
      x |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(p_[i])) << (8 * i);
    p_ += n;
    left_ -= static_cast<std::size_t>(n);
    v = static_cast<T>(x);
    return true;
  }
  const char* p_;
  std::size_t left_;
  bool ok_ = true;
};

}  // namespace replay

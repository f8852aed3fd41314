/*
 * Turns a Replay into the bytes of a file and back. Encode builds the body first, because the
 * header before it carries the body's length and CRC-32. Decode checks the header, then reads the
 * body in the order Encode wrote it, through one ByteReader whose first fault makes all later
 * reads fail, and fills its result only once every check has passed. From version 2 on the
 * recorded calls pass through PackCalls on the way out and UnpackCalls on the way in. A change to
 * the order of fields has to be made in both directions, and ReadStartHead serves PeekStart as
 * well as Decode.
 */
#include "replay/format.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "game/learn_daily.h"
#include "game/learn_data.h"
#include "replay/bytes.h"

namespace replay {

namespace {

std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    // The reflected CRC-32 polynomial, so bits leave at the low end; Crc32 must shift right to
    // match.
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}

// Limits for a measure read from a file; both fit an int32, so Decode's narrowing casts lose
// nothing.
constexpr std::uint32_t kMaxPixels = 1024;
constexpr std::uint32_t kMaxMeasure = 65535;

}  // namespace

std::uint32_t Crc32(const void* data, std::size_t size) {
  static const std::array<std::uint32_t, 256> table = MakeCrcTable();
  const auto* p = static_cast<const unsigned char*>(data);
  std::uint32_t c = 0xFFFFFFFFu;
  // The register starts as all ones so that leading zero bytes change the result; empty input
  // gives 0.
  for (std::size_t i = 0; i < size; ++i) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::uint64_t Fnv1a64(const std::string& text) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  // FNV-1a: xor first, then multiply modulo 2^64. The unsigned char keeps bytes from 0x80 up from
  // being sign-extended into the hash.
  for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

namespace {

// Needs four bytes at i. The top 16 bits of the product index the 65536 slots in PackCalls; the
// host's byte order can change which runs are found, but not what they unpack to.
std::uint32_t Key4(const std::string& s, std::size_t i) {
  std::uint32_t v = 0;
  std::memcpy(&v, s.data() + i, 4);
  return (v * 2654435761u) >> 16;
}

}  // namespace

// The calls of version 2 on, packed: a frame's records repeat many times over (name entry
// alone takes 270 bytes a second unpacked), so runs copied from earlier in the calls stand for
// them. Tokens, until the calls are whole: varint n and n bytes as they are; then, unless the
// calls are whole, varint length (at least 4) and varint distance back of a copy.
std::string PackCalls(const std::string& in) {
  ByteWriter w;
  // The latest position seen for each hash, or -1.
  std::vector<std::int64_t> last(1u << 16, -1);
  std::size_t i = 0, literal = 0;
  while (i + kMinCopy <= in.size()) {
    const std::uint32_t h = Key4(in, i);
    const std::int64_t c = last[h];
    last[h] = static_cast<std::int64_t>(i);
    // Different bytes can share a slot, so the four bytes themselves are compared before a copy is
    // trusted.
    if (c < 0 || std::memcmp(in.data() + c, in.data() + i, kMinCopy) != 0) {
      ++i;
      continue;
    }
    const std::size_t from = static_cast<std::size_t>(c);
    // The run may grow past i into itself. For "abababab", i = 2 matches position 0 and n grows to
    // 6, giving the tokens 2 "ab", 6, 2 and a closing 0.
    std::size_t n = kMinCopy;
    while (i + n < in.size() && in[from + n] == in[i + n]) ++n;
    w.Var(i - literal);
    w.out.append(in, literal, i - literal);
    w.Var(n);
    w.Var(i - from);
    // Positions inside the run are entered too, so later matches can start there; i itself already
    // is.
    for (std::size_t k = i + 1; k < i + n && k + kMinCopy <= in.size(); ++k)
      last[Key4(in, k)] = static_cast<std::int64_t>(k);
    i += n;
    literal = i;
  }
  // Written even when nothing is left, since UnpackCalls looks for the end only after a literal.
  w.Var(in.size() - literal);
  w.out.append(in, literal, std::string::npos);
  return w.out;
}

bool UnpackCalls(const std::string& packed, std::size_t size, std::string& out) {
  ByteReader r(packed.data(), packed.size());
  out.clear();
  // Reserves whatever it is told, so the caller has to bound size first, as Decode does.
  out.reserve(size);
  for (;;) {
    std::uint64_t n = 0;
    // The limit is the room left, so out never outgrows size and the subtraction cannot wrap.
    if (!r.Var(n, size - out.size()) || !r.Append(out, n)) return false;
    if (out.size() == size) return r.left() == 0;
    std::uint64_t length = 0, back = 0;
    if (!r.Var(length, size - out.size()) || length < kMinCopy || !r.Var(back, out.size()) ||
        back == 0)
      return false;
    const std::size_t from = out.size() - static_cast<std::size_t>(back);
    // Byte by byte, because a copy longer than its distance reads bytes it has just written: "ab"
    // with length 6 and distance 2 becomes "abababab".
    for (std::size_t k = 0; k < length; ++k) out.push_back(out[from + k]);
  }
}

std::string Encode(const Replay& r) {
  ByteWriter b;
  b.U64(r.identity);
  const Start& s = r.start;
  b.U8(s.difficulty);
  // Practice with music and the clock held is 1 + 4 + 8 = 13; a new flag also needs Decode's limit
  // of 15 raised.
  b.U8(static_cast<std::uint8_t>((s.musicOn ? 1 : 0) | (s.fullScreen ? 2 : 0) |
                                 (s.practice ? 4 : 0) | (s.clockOff ? 8 : 0)));
  b.U32(s.seed);
  b.U32(s.firstTick);
  for (std::int32_t v : s.rankScore) b.I32(v);
  // One byte holds the count, and Decode refuses more than kMaxFormValues.
  b.U8(static_cast<std::uint8_t>(s.form.size()));
  for (std::int32_t v : s.form) b.I32(v);

  const Outcome& o = r.outcome;
  b.U8(static_cast<std::uint8_t>(o.ending));
  b.I32(o.score);
  b.I32(o.stage);
  b.I32(o.timeLeft);
  b.U8(o.rank);
  b.Bytes(o.name);

  b.Var(r.metrics.size());
  for (const Metric& m : r.metrics) {
    b.U8(static_cast<std::uint8_t>((m.fixedPitch ? 1 : 0) | (m.lineHeight ? 2 : 0)));
    b.Var(static_cast<std::uint32_t>(m.pixels));
    b.Bytes(m.text);
    b.Var(static_cast<std::uint32_t>(m.value));
  }
  // The replay's own version decides, so an older replay that was decoded is written again in its
  // old layout. The unpacked size goes first because UnpackCalls needs it to know where to stop.
  if (r.version >= 2) {
    b.Var(r.stream.size());
    b.Bytes(PackCalls(r.stream));
  } else {
    b.Bytes(r.stream);
  }

  ByteWriter h;
  // 4 + 2 + 2 + 4 + 4 bytes, which must stay equal to kHeaderBytes.
  h.out.append(kMagic, sizeof kMagic);
  h.U16(r.version);
  h.U16(0);
  h.U32(static_cast<std::uint32_t>(b.out.size()));
  h.U32(Crc32(b.out.data(), b.out.size()));
  return h.out + b.out;
}

namespace {

// The start's first fields, as both the whole read and the head's read take them.
bool ReadStartHead(ByteReader& b, Start& s, std::uint8_t& bits) {
  // Only the last result is returned: it is false if any earlier read failed. A failed read leaves
  // bits alone, so callers set it to 0 beforehand.
  b.U8(s.difficulty);
  b.U8(bits);
  s.musicOn = bits & 1;
  s.fullScreen = bits & 2;
  s.practice = bits & 4;
  s.clockOff = bits & 8;
  return b.U32(s.seed);
}

}  // namespace

bool PeekStart(std::string_view bytes, Start& out) {
  if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return false;
  ByteReader h(bytes.data() + sizeof kMagic, kHeaderBytes - sizeof kMagic);
  std::uint16_t version = 0;
  if (!h.U16(version) || version < kOldestVersion || version > kVersion) return false;
  // The header's length is not compared, so the first 30 bytes of a file are enough: 16 of header,
  // 8 of identity, 1 + 1 + 4 of start.
  ByteReader b(bytes.data() + kHeaderBytes, bytes.size() - kHeaderBytes);
  std::uint64_t identity = 0;
  std::uint8_t bits = 0;
  Start s;
  if (!b.U64(identity) || !ReadStartHead(b, s, bits)) return false;
  out = s;
  return true;
}

bool Decode(const std::string& bytes, Replay& out, std::string& reason) {
  if (bytes.empty()) return reason = "empty file", false;
  if (bytes.size() > kMaxFileBytes) return reason = "file too large", false;
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    return reason = "not a replay (bad magic)", false;
  }
  if (bytes.size() < kHeaderBytes) return reason = "truncated", false;
  ByteReader h(bytes.data() + sizeof kMagic, kHeaderBytes - sizeof kMagic);
  std::uint16_t version = 0, flags = 0;
  std::uint32_t length = 0, crc = 0;
  // These cannot fail, as the size check above guarantees the 12 bytes.
  h.U16(version), h.U16(flags), h.U32(length), h.U32(crc);
  if (version < kOldestVersion || version > kVersion) {
    return reason = "unknown version " + std::to_string(version), false;
  }
  const std::size_t body = bytes.size() - kHeaderBytes;
  if (length > body) return reason = "truncated", false;
  if (length < body) return reason = "bytes after the end", false;
  const char* p = bytes.data() + kHeaderBytes;
  if (Crc32(p, body) != crc) return reason = "bad checksum", false;

  Replay r;
  r.version = version;
  ByteReader b(p, body);
  b.U64(r.identity);
  Start& s = r.start;
  std::uint8_t bits = 0, count = 0;
  ReadStartHead(b, s, bits);
  b.U32(s.firstTick);
  for (std::int32_t& v : s.rankScore) b.I32(v);
  // Checked before the resize; a failed reader leaves the form empty.
  if (b.U8(count) && count > kMaxFormValues) b.Fail();
  if (b.ok()) s.form.resize(count);
  for (std::int32_t& v : s.form) b.I32(v);
  // A day's set is "level" 10, its day in the generator's state and its clock never held.
  const bool daily = s.practice && s.difficulty == learn::kDailyLevel;
  // Outside practice the difficulty later indexes the ranking tables, so only 1 to 3 pass.
  const bool startOk = daily        ? learn::DayOfSeed(s.seed) != 0 && !s.clockOff
                       : s.practice ? learn::IsLevel(s.difficulty)
                                    : s.difficulty >= 1 && s.difficulty <= 3 && !s.clockOff;
  // Asked only while the reader is sound, so a body that ends early is reported as truncated, not
  // as malformed.
  if (b.ok() && (!startOk || bits > 15)) {
    return reason = "malformed start", false;
  }

  Outcome& o = r.outcome;
  std::uint8_t ending = 0;
  b.U8(ending);
  o.ending = static_cast<Ending>(ending);
  b.I32(o.score);
  b.I32(o.stage);
  b.I32(o.timeLeft);
  b.U8(o.rank);
  b.Bytes(o.name, kMaxNameBytes);
  if (b.ok() && (ending < 1 || ending > 4 || o.rank > 3))
    return reason = "malformed outcome", false;

  std::uint64_t n = 0;
  if (b.Var(n, kMaxMetrics)) r.metrics.resize(static_cast<std::size_t>(n));
  for (Metric& m : r.metrics) {
    std::uint64_t pixels = 0, value = 0;
    b.U8(bits);
    b.Var(pixels, kMaxPixels);
    b.Bytes(m.text, kMaxMetricText);
    b.Var(value, kMaxMeasure);
    // Comes before the test of bits, which after a failed read still holds an older value.
    if (!b.ok()) break;
    if (bits > 3) return reason = "malformed text measures", false;
    m.fixedPitch = bits & 1;
    m.lineHeight = bits & 2;
    m.pixels = static_cast<std::int32_t>(pixels);
    m.value = static_cast<std::int32_t>(value);
  }
  if (version >= 2) {
    std::uint64_t size = 0;
    std::string packed;
    // The unpacked size is bounded as well, since a few bytes of copy tokens can stand for a very
    // long run.
    b.Var(size, kMaxFileBytes);
    b.Bytes(packed, kMaxFileBytes);
    if (b.ok() && !UnpackCalls(packed, static_cast<std::size_t>(size), r.stream))
      return reason = "malformed calls", false;
  } else {
    b.Bytes(r.stream, kMaxFileBytes);
  }
  // Has to come before the test of left(), which a failed reader reports as 0.
  if (!b.ok()) return reason = "truncated body", false;
  if (b.left() != 0) return reason = "bytes after the body", false;
  out = std::move(r);
  return true;
}

bool ReadReplayFile(platform::FileStore& files, const std::string& path, std::string& bytes,
                    std::string& reason) {
  bool whole = false;
  if (!files.Read(path, kMaxFileBytes, bytes, whole)) {
    bytes.clear();
    return reason = "cannot read " + path, false;
  }
  if (!whole) {
    // Emptied so that the caller is not left with the first part of a longer file.
    bytes.clear();
    return reason = "file too large", false;
  }
  return true;
}

bool WriteReplayFile(platform::FileStore& files, const std::string& path, const std::string& bytes,
                     std::string& error) {
  std::string replaced;
  return files.Replace(path, bytes, replaced, error);
}

}  // namespace replay

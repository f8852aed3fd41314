#include <cstring>
#include <string>

#include "checks.h"
#include "replay/bytes.h"
#include "replay/format.h"
#include "replay/game.h"

namespace {

// A body under a correct header, so that mutations reach the body's reader and the player
// instead of stopping at the checksum.
std::string WithHeader(const std::string& body) {
  replay::ByteWriter h;
  h.out.append(replay::kMagic, sizeof replay::kMagic);
  h.U16(replay::kVersion);
  h.U16(0);
  h.U32(static_cast<std::uint32_t>(body.size()));
  h.U32(replay::Crc32(body.data(), body.size()));
  return h.out + body;
}

}  // namespace

std::string CheckReplay(const std::string& bytes) {
  const bool whole = bytes.size() >= sizeof replay::kMagic &&
                     std::memcmp(bytes.data(), replay::kMagic, sizeof replay::kMagic) == 0;
  const std::string file = whole ? bytes : WithHeader(bytes);
  replay::Replay r;
  std::string reason;
  if (replay::Decode(file, r, reason)) {
    // What the reader takes, the writer writes so that the reader takes it again unchanged.
    const std::string again = replay::Encode(r);
    replay::Replay r2;
    if (!replay::Decode(again, r2, reason)) return "a written replay does not read: " + reason;
    if (replay::Encode(r2) != again) return "a written replay reads back different";
    // The service refuses another game's replay on its head alone.
    replay::Start head;
    if (!replay::PeekStart(file, head) || head.difficulty != r.start.difficulty ||
        head.seed != r.start.seed)
      return "the head reads otherwise than the whole";
  } else if (reason.empty()) {
    return "refused without a reason";
  }
  const replay::VerifyResult v =
      replay::Verify(file, {std::string(MIKIWAME_DATA_DIR) + "mikiwame"});
  if (!v.ok && v.reason.empty()) return "refused by the verifier without a reason";
  if (v.ok && !(v.outcome == r.outcome)) return "verified with an outcome other than the recorded";
  return "";
}

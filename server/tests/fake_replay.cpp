/*
 * Turns a game outcome into one line of key=value text ending in a checksum, and reads such a line
 * back into a verdict. Writing and reading share the marker, the hash and the " sum=" separator,
 * so a change to the format has to be made on both sides. The two reading functions are bundled
 * into the checker that the service under test is given.
 */
#include "fake_replay.h"

#include <cstdio>
#include <sstream>

namespace mikiwame::server::testing {

namespace {

const char kMagic[] = "FAKEREPLAY";

// FNV-1a over the bytes, wrapping modulo 2^32. The cast keeps bytes from 0x80 up from being
// sign-extended where char is signed.
std::uint32_t Fnv(std::string_view s) {
  std::uint32_t h = 2166136261u;
  for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

}  // namespace

std::string MakeFakeReplay(const VerifiedGame& g) {
  std::ostringstream o;
  o << kMagic << " d=" << g.difficulty << " seed=" << g.seed << " score=" << g.score
    << " stage=" << g.stage << " cleared=" << (g.cleared ? 1 : 0) << " left=" << g.time_left
    << " play=" << g.play_ms << " review=" << g.review << " answers=";
  for (std::size_t i = 0; i < g.answer_ms.size(); ++i) o << (i ? "," : "") << g.answer_ms[i];
  std::string body = o.str();
  char sum[16];
  std::snprintf(sum, sizeof sum, "%08x", Fnv(body));
  return body + " sum=" + sum;
}

Verification VerifyFakeReplay(std::string_view bytes) {
  Verification v;
  std::size_t at = bytes.rfind(" sum=");
  if (bytes.substr(0, sizeof kMagic - 1) != kMagic || at == std::string_view::npos) {
    v.reason = "not a replay";
    return v;
  }
  // The sum covers the text before the separator, so changing score=300 to score=990 there gives
  // other digits and the line is refused before a field is read.
  char sum[16];
  std::snprintf(sum, sizeof sum, "%08x", Fnv(bytes.substr(0, at)));
  if (bytes.substr(at + 5) != sum) {
    v.reason = "checksum mismatch";
    return v;
  }
  std::istringstream in(std::string(bytes.substr(sizeof kMagic - 1, at)));
  std::string field;
  VerifiedGame& g = v.game;
  while (in >> field) {
    std::size_t eq = field.find('=');
    std::string key = field.substr(0, eq), val = field.substr(eq + 1);
    if (key == "d") g.difficulty = std::stoi(val);
    if (key == "seed") g.seed = static_cast<std::uint32_t>(std::stoul(val));
    if (key == "score") g.score = std::stoi(val);
    if (key == "stage") g.stage = std::stoi(val);
    if (key == "cleared") g.cleared = val == "1";
    if (key == "left") g.time_left = std::stoi(val);
    if (key == "play") g.play_ms = static_cast<std::uint32_t>(std::stoul(val));
    if (key == "review") g.review = std::stoi(val);
    if (key == "answers") {
      std::istringstream a(val);
      std::string ms;
      while (std::getline(a, ms, ','))
        if (!ms.empty()) g.answer_ms.push_back(static_cast<std::uint32_t>(std::stoul(ms)));
    }
  }
  if (g.review > 0) g.review_notes = "marked in the test replay";
  v.ok = true;
  return v;
}

bool PeekFakeReplay(std::string_view bytes, Claim& claim) {
  // Peeking runs the full check; on a refusal the claim still gets the fields of the default game,
  // and the result is false.
  Verification v = VerifyFakeReplay(bytes);
  claim.difficulty = v.game.difficulty;
  claim.seed = v.game.seed;
  return v.ok;
}

Checker FakeChecker() {
  return Checker(VerifyFakeReplay, PeekFakeReplay);
}

}  // namespace mikiwame::server::testing

// Test-only replays: a line of text with the outcome and a checksum, read by a checker that
// refuses anything edited. It lets every rule of the service be tried without the game.
#pragma once

#include <string>
#include <string_view>

#include "server/verifier.h"

namespace mikiwame::server::testing {

std::string MakeFakeReplay(const VerifiedGame& g);
Verification VerifyFakeReplay(std::string_view bytes);
bool PeekFakeReplay(std::string_view bytes, Claim& claim);
Checker FakeChecker();

}  // namespace mikiwame::server::testing

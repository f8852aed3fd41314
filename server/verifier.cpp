#include "server/verifier.h"

namespace mikiwame::server {

// Stands in until the replay library is linked here: refusing everything keeps the ranking
// empty rather than trusting a client.
Verification VerifyReplay(std::string_view) {
  Verification v;
  v.reason = "replay verification is not available in this build";
  return v;
}

}  // namespace mikiwame::server

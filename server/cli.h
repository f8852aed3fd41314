#pragma once

#include "server/verifier.h"

namespace mikiwame::server {

// The whole command line of mikiwame-server, with the replay checker to use.
int RunMain(int argc, char** argv, const Checker& checker);

}  // namespace mikiwame::server

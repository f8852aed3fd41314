/*
 * Hands the arguments and RealChecker's result to RunMain, whose return value becomes the exit
 * status.
 */
#include "server/cli.h"

int main(int argc, char** argv) {
  return mikiwame::server::RunMain(argc, argv, mikiwame::server::RealChecker());
}

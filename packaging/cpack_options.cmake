# Read by cpack for each generator. A Debian game lives in /usr/games: refuse to package a
# build configured for another folder rather than ship it to the wrong place.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_MIKIWAME_BINDIR STREQUAL "games")
  message(FATAL_ERROR "The Debian package needs a build configured with "
                      "-DMIKIWAME_INSTALL_BINDIR=games "
                      "(this one installs the game into ${CPACK_MIKIWAME_BINDIR}).")
endif()

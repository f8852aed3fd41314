# The lists of assets/manifest.cmake for the code, the tests and the scripts: a header, and a
# text file of one name a line (scripts/package-check.sh). Rewritten only when they change, so
# a configure does not rebuild what includes them.
function(mikiwame_write_if_changed path content)
  set(_old "")
  if(EXISTS ${path})
    file(READ ${path} _old)
  endif()
  if(NOT _old STREQUAL content)
    file(WRITE ${path} "${content}")
  endif()
endfunction()

function(mikiwame_cxx_list var out)
  set(_items)
  foreach(_n ${ARGN})
    string(APPEND _items "\"${_n}\", ")
  endforeach()
  string(REGEX REPLACE ", $" "" _items "${_items}")
  set(${out} "inline constexpr const char* ${var}[] = {${_items}};\n" PARENT_SCOPE)
endfunction()

mikiwame_cxx_list(kPictureFiles _pictures ${MIKIWAME_PICTURES})
mikiwame_cxx_list(kTuneFiles _tunes ${MIKIWAME_TUNES})
mikiwame_cxx_list(kDataFiles _data ${MIKIWAME_DATA_FILES})
mikiwame_write_if_changed(${MIKIWAME_GEN}/asset_files.h
  "// Written by CMake from assets/manifest.cmake.\n#pragma once\n\nnamespace assets {\n${_pictures}${_tunes}${_data}}  // namespace assets\n")

string(REPLACE ";" "\n" _lines "${MIKIWAME_DATA_FILES}")
mikiwame_write_if_changed(${MIKIWAME_GEN}/asset_files.txt "${_lines}\n")

# The game's facts of app/facts.cmake, for the program.
include(${CMAKE_SOURCE_DIR}/app/facts.cmake)
set(_names)
foreach(_n ${MIKIWAME_DIFFICULTY_NAMES})
  string(APPEND _names "\"${_n}\", ")
endforeach()
string(REGEX REPLACE ", $" "" _names "${_names}")
mikiwame_write_if_changed(${MIKIWAME_GEN}/game_facts.h
  "// Written by CMake from app/facts.cmake.\n#pragma once\n\n#include <cstddef>\n\nnamespace facts {\ninline constexpr const char* kDifficultyNames[] = {${_names}};\ninline constexpr std::size_t kReplayMaxBytes = ${MIKIWAME_REPLAY_MAX_BYTES};\ninline constexpr const char* kReplayShelfPrefix = \"${MIKIWAME_REPLAY_SHELF_PREFIX}\";\ninline constexpr const char* kReplayShelfSuffix = \"${MIKIWAME_REPLAY_SHELF_SUFFIX}\";\ninline constexpr const char* kTableBeforeReset = \"${MIKIWAME_TABLE_BEFORE_RESET}\";\ninline constexpr const char* kReplayShelfBeforeReset = \"${MIKIWAME_REPLAY_SHELF_BEFORE_RESET}\";\n}  // namespace facts\n")

# libFuzzer targets for the readers of outside input (configure with clang and
# -DMIKIWAME_FUZZ=ON in a folder of their own; scripts/fuzz.sh does both). Everything in this
# build carries the fuzzer's coverage and the address and undefined-behaviour sanitizers. Their
# checks are libraries of tests/support.cmake, shared with the unit tests.
add_custom_target(fuzzers)
foreach(_target data_file tune_length name_field replay)
  add_executable(fuzz_${_target} ${CMAKE_SOURCE_DIR}/fuzz/${_target}_fuzz.cpp)
  if(_target STREQUAL "replay")
    # The replay reader and verifier, on the game's own pictures.
    target_link_libraries(fuzz_${_target} PRIVATE mikiwame_replay_checks)
  else()
    target_link_libraries(fuzz_${_target} PRIVATE mikiwame_fuzz_checks)
  endif()
  target_link_options(fuzz_${_target} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzzers fuzz_${_target})
endforeach()

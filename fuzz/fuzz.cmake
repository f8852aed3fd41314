# libFuzzer targets for the readers of outside input (configure with clang and
# -DMIKIWAME_FUZZ=ON in a folder of their own; scripts/fuzz.sh does both). Everything in this
# build carries the fuzzer's coverage and the address and undefined-behaviour sanitizers.
add_library(mikiwame_fuzz_checks STATIC ${CMAKE_SOURCE_DIR}/fuzz/checks.cpp
                                        ${CMAKE_SOURCE_DIR}/menus/data_table.cpp
                                        ${CMAKE_SOURCE_DIR}/tests/fake/fake_backend.cpp)
target_include_directories(mikiwame_fuzz_checks PUBLIC ${CMAKE_SOURCE_DIR}/tests)
# The test platform is the headless one, drawing text with the SDL font engine.
target_link_libraries(mikiwame_fuzz_checks PUBLIC mikiwame_platform_headless mikiwame_platform_sdl)

add_custom_target(fuzzers)
foreach(_target data_file tune_length name_field)
  add_executable(fuzz_${_target} ${CMAKE_SOURCE_DIR}/fuzz/${_target}_fuzz.cpp)
  target_link_libraries(fuzz_${_target} PRIVATE mikiwame_fuzz_checks)
  target_link_options(fuzz_${_target} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzzers fuzz_${_target})
endforeach()

# The replay reader and verifier, on the game's own pictures.
add_executable(fuzz_replay ${CMAKE_SOURCE_DIR}/fuzz/replay_fuzz.cpp
                           ${CMAKE_SOURCE_DIR}/fuzz/replay_checks.cpp)
target_include_directories(fuzz_replay PRIVATE ${CMAKE_SOURCE_DIR}/fuzz)
target_link_libraries(fuzz_replay PRIVATE mikiwame_replay)
target_compile_definitions(fuzz_replay PRIVATE MIKIWAME_DATA_DIR="${MIKIWAME_DATA_OUT}/")
target_link_options(fuzz_replay PRIVATE -fsanitize=fuzzer)
add_dependencies(fuzz_replay pictures)
add_dependencies(fuzzers fuzz_replay)

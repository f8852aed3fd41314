# What the tests, the benchmarks and the fuzz targets drive the game with, each built once.

# The headless platform with the desktop's faces, so pictures with text match the real
# program's, on the pictures and tunes of the build folder.
add_library(mikiwame_fake_backend STATIC ${CMAKE_SOURCE_DIR}/tests/fake/fake_backend.cpp)
target_include_directories(mikiwame_fake_backend PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(mikiwame_fake_backend PUBLIC mikiwame_platform_headless mikiwame_platform_sdl)
target_compile_definitions(mikiwame_fake_backend PRIVATE MIKIWAME_DATA_DIR="${MIKIWAME_DATA_OUT}/")

# Whole games played by a script on the fake platform and recorded: the replay tests, the
# service's tests and the verification benchmark play with it.
add_library(mikiwame_headless_player STATIC ${CMAKE_SOURCE_DIR}/replay/testing/headless_player.cpp)
target_link_libraries(mikiwame_headless_player PUBLIC mikiwame_replay mikiwame_fake_backend)
target_compile_definitions(mikiwame_headless_player PRIVATE
                           MIKIWAME_DATA_DIR="${MIKIWAME_DATA_OUT}/")

# The fuzz targets' checks, which the unit tests replay on the seeds and on every input that
# once failed. The replay's check stands apart: it needs the replay library, not the fake.
add_library(mikiwame_fuzz_checks STATIC ${CMAKE_SOURCE_DIR}/fuzz/checks.cpp)
target_include_directories(mikiwame_fuzz_checks PUBLIC ${CMAKE_SOURCE_DIR}/fuzz)
target_link_libraries(mikiwame_fuzz_checks PUBLIC mikiwame_game mikiwame_fake_backend)
add_library(mikiwame_replay_checks STATIC ${CMAKE_SOURCE_DIR}/fuzz/replay_checks.cpp)
target_include_directories(mikiwame_replay_checks PUBLIC ${CMAKE_SOURCE_DIR}/fuzz)
target_link_libraries(mikiwame_replay_checks PUBLIC mikiwame_replay)
target_compile_definitions(mikiwame_replay_checks PRIVATE MIKIWAME_DATA_DIR="${MIKIWAME_DATA_OUT}/")
add_dependencies(mikiwame_replay_checks pictures)

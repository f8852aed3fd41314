# Replays: the file, recording and playing back, and the verifier. The library needs the game
# and the platform core only: no SDL, no audio device, no faces.
add_library(mikiwame_replay STATIC ${CMAKE_SOURCE_DIR}/replay/format.cpp
                                   ${CMAKE_SOURCE_DIR}/replay/stream.cpp
                                   ${CMAKE_SOURCE_DIR}/replay/backends.cpp
                                   ${CMAKE_SOURCE_DIR}/replay/game.cpp
                                   ${CMAKE_SOURCE_DIR}/replay/shelf.cpp
                                   ${CMAKE_SOURCE_DIR}/replay/review.cpp)
target_link_libraries(mikiwame_replay PUBLIC mikiwame_game mikiwame_platform_headless)

# The verifier reads its file the desktop's way, with nothing of SDL or X11 linked in.
add_executable(mikiwame-verify ${CMAKE_SOURCE_DIR}/replay/verify_main.cpp
                               ${CMAKE_SOURCE_DIR}/platform/posix/files.cpp)
target_link_libraries(mikiwame-verify PRIVATE mikiwame_replay)
add_dependencies(mikiwame-verify pictures)

if(TARGET unit_tests)
  target_link_libraries(unit_tests PRIVATE mikiwame_replay)
endif()
if(TARGET benchmarks)
  target_link_libraries(benchmarks PRIVATE mikiwame_replay)
endif()

# The headless player the replay tests and the verification benchmark play games with.
if(TARGET unit_tests)
  target_sources(unit_tests PRIVATE ${CMAKE_SOURCE_DIR}/replay/testing/headless_player.cpp
                                    ${CMAKE_SOURCE_DIR}/fuzz/replay_checks.cpp)
  target_compile_definitions(unit_tests PRIVATE MIKIWAME_VERIFY_EXE="$<TARGET_FILE:mikiwame-verify>")
  add_dependencies(unit_tests mikiwame-verify)
endif()
if(TARGET e2e_tests)
  add_dependencies(e2e_tests mikiwame-verify)
endif()
if(TARGET benchmarks)
  target_sources(benchmarks PRIVATE ${CMAKE_SOURCE_DIR}/replay/testing/headless_player.cpp)
endif()

# A desktop replay for the browser tests to import.
if(TARGET unit_tests)
  add_executable(make_replay ${CMAKE_SOURCE_DIR}/replay/testing/make_replay.cpp
                             ${CMAKE_SOURCE_DIR}/replay/testing/headless_player.cpp
                             ${CMAKE_SOURCE_DIR}/tests/fake/fake_backend.cpp)
  target_include_directories(make_replay PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(make_replay PRIVATE mikiwame_replay mikiwame_platform_sdl)
  target_compile_definitions(make_replay PRIVATE MIKIWAME_DATA_DIR="${MIKIWAME_DATA_OUT}/")
  add_dependencies(make_replay pictures)
endif()

# The tests of the desktop build: unit, headless whole games, real windows, the layering check
# and the world ranking's client against the real service.
file(GLOB UNIT_TEST_SOURCES CONFIGURE_DEPENDS tests/unit/*.cpp)
# A main form on the headless platform, for the unit tests and the world scene's tests.
add_library(mikiwame_game_fixture STATIC tests/fake/game_fixture.cpp)
target_link_libraries(mikiwame_game_fixture PUBLIC mikiwame_game mikiwame_fake_backend GTest::gtest)

add_executable(unit_tests ${UNIT_TEST_SOURCES})
target_include_directories(unit_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests ${MIKIWAME_GEN})
# SDL2_mixer linked, as the audio test listens to the game's mixer through its own calls.
target_link_libraries(unit_tests PRIVATE mikiwame_game mikiwame_replay mikiwame_world
                                         mikiwame_headless_player mikiwame_fuzz_checks
                                         mikiwame_replay_checks mikiwame_tune_score
                                         mikiwame_game_fixture mikiwame_platform_headless
                                         mikiwame_platform_sdl mikiwame_likeness
                                         PkgConfig::SDL2MIXER GTest::gtest GTest::gtest_main)
target_compile_definitions(unit_tests PRIVATE MIKIWAME_DATA_DIR="${MIKIWAME_DATA_OUT}/"
                                              MIKIWAME_SOURCE_DIR="${CMAKE_SOURCE_DIR}/"
                                              MIKIWAME_VERIFY_EXE="$<TARGET_FILE:mikiwame-verify>"
                                              MIKIWAME_PAIRS_FACE_DIR="${MIKIWAME_PAIRS_FACE_DIR}")
add_dependencies(unit_tests pictures tunes learn_data mikiwame mikiwame-verify)
gtest_discover_tests(unit_tests PROPERTIES LABELS unit ENVIRONMENT SDL_AUDIODRIVER=dummy
                     DISCOVERY_TIMEOUT 60)
# The layering check, on its table of small trees.
add_test(NAME CheckLayers.FixtureCases COMMAND ${CMAKE_SOURCE_DIR}/tests/scripts/check_layers_test.sh)
set_tests_properties(CheckLayers.FixtureCases PROPERTIES LABELS unit)

# Whole games on the headless platform, in a program that links no SDL and no X11.
file(GLOB HEADLESS_TEST_SOURCES CONFIGURE_DEPENDS tests/headless/*.cpp)
add_executable(headless_tests ${HEADLESS_TEST_SOURCES})
target_include_directories(headless_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(headless_tests PRIVATE mikiwame_game mikiwame_platform_headless GTest::gtest
                                             GTest::gtest_main)
target_compile_definitions(headless_tests PRIVATE MIKIWAME_DATA_DIR="${MIKIWAME_DATA_OUT}/")
add_dependencies(headless_tests pictures tunes)
gtest_discover_tests(headless_tests PROPERTIES LABELS unit ENVIRONMENT DISPLAY= DISCOVERY_TIMEOUT 60)

# A desktop replay for the browser tests to import.
add_executable(make_replay replay/testing/make_replay.cpp)
target_link_libraries(make_replay PRIVATE mikiwame_headless_player)
target_compile_definitions(make_replay PRIVATE MIKIWAME_DATA_DIR="${MIKIWAME_DATA_OUT}/")
add_dependencies(make_replay pictures)

file(GLOB E2E_TEST_SOURCES CONFIGURE_DEPENDS tests/e2e/*.cpp)
if(E2E_TEST_SOURCES)
  add_executable(e2e_tests ${E2E_TEST_SOURCES})
  target_include_directories(e2e_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests ${MIKIWAME_GEN})
  # The world ranking's test talks to the service with the desktop's own HTTP.
  target_link_libraries(e2e_tests PRIVATE GTest::gtest GTest::gtest_main X11 Xtst
                                          mikiwame_platform_curl nlohmann_json::nlohmann_json)
  target_compile_definitions(e2e_tests PRIVATE MIKIWAME_EXE="$<TARGET_FILE:mikiwame>"
                                               MIKIWAME_BUILD_DIR="${CMAKE_BINARY_DIR}/"
                                               MIKIWAME_SOURCE_DIR="${CMAKE_SOURCE_DIR}/")
  add_dependencies(e2e_tests mikiwame mikiwame-verify)
  # A virtual pad put into the game's own SDL, for the real-window pad test.
  add_library(e2e_pad_shim MODULE tests/e2e/pad_shim/pad_shim.cpp)
  target_link_libraries(e2e_pad_shim PRIVATE PkgConfig::SDL2)
  add_dependencies(e2e_tests e2e_pad_shim)
  target_compile_definitions(e2e_tests PRIVATE MIKIWAME_PAD_SHIM="$<TARGET_FILE:e2e_pad_shim>")
  if(MIKIWAME_SERVER)
    target_compile_definitions(e2e_tests PRIVATE
                               MIKIWAME_SERVER_EXE="$<TARGET_FILE:mikiwame-server>")
    add_dependencies(e2e_tests mikiwame-server)
  endif()
  gtest_discover_tests(e2e_tests PROPERTIES LABELS e2e RUN_SERIAL TRUE DISCOVERY_TIMEOUT 60)
endif()

# The world ranking's client against the real service (and against tables of answers).
if(MIKIWAME_SERVER)
  add_executable(world_client_tests tests/world/world_client_test.cpp)
  target_link_libraries(world_client_tests PRIVATE mikiwame_world mikiwame_platform_curl
                                                   mikiwame_platform_headless mikiwame_server_harness
                                                   PkgConfig::HTTPLIB GTest::gtest GTest::gtest_main)
  add_test(NAME world_client_tests COMMAND world_client_tests)
  set_tests_properties(world_client_tests PROPERTIES LABELS server TIMEOUT 120)

  # The world scene of the headless game, its setup and each send's outcome, on the real service.
  add_executable(world_scene_tests tests/world/world_scene_test.cpp)
  target_link_libraries(world_scene_tests PRIVATE mikiwame_game_fixture mikiwame_world
                                                  mikiwame_platform_curl mikiwame_server_harness
                                                  PkgConfig::HTTPLIB GTest::gtest_main)
  target_compile_definitions(world_scene_tests PRIVATE MIKIWAME_DATA_DIR="${MIKIWAME_DATA_OUT}/")
  add_dependencies(world_scene_tests pictures tunes)
  add_test(NAME world_scene_tests COMMAND world_scene_tests)
  set_tests_properties(world_scene_tests PROPERTIES LABELS server TIMEOUT 120)

  # A day's game played by the headless player, sent to the service with the real checker, and
  # its place on the day's boards.
  add_executable(world_daily_tests tests/world/world_daily_test.cpp)
  target_link_libraries(world_daily_tests PRIVATE mikiwame_headless_player mikiwame_world
                                                  mikiwame_platform_curl mikiwame_server_harness
                                                  mikiwame_server_verifier PkgConfig::HTTPLIB
                                                  GTest::gtest_main)
  target_compile_definitions(world_daily_tests PRIVATE MIKIWAME_DATA_DIR="${MIKIWAME_DATA_OUT}/"
                                                       MIKIWAME_SERVER_EXE="$<TARGET_FILE:mikiwame-server>")
  add_dependencies(world_daily_tests mikiwame-server pictures tunes)
  add_test(NAME world_daily_tests COMMAND world_daily_tests)
  set_tests_properties(world_daily_tests PROPERTIES LABELS server TIMEOUT 180)
endif()

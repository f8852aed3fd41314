# The world-ranking service, mikiwame-server: HTTP with Boost.Beast on Asio, JSON with
# nlohmann-json, storage in SQLite or PostgreSQL (libpqxx). Native builds only.
find_package(Boost 1.74 REQUIRED)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(PQXX REQUIRED IMPORTED_TARGET libpqxx)
pkg_check_modules(SECCOMP REQUIRED IMPORTED_TARGET libseccomp)
find_package(nlohmann_json 3 REQUIRED)
find_package(Threads REQUIRED)

set(_srv ${CMAKE_CURRENT_LIST_DIR})
add_library(mikiwame_server STATIC ${_srv}/cli.cpp ${_srv}/db.cpp ${_srv}/db_sqlite.cpp
                                   ${_srv}/db_postgres.cpp ${_srv}/http.cpp ${_srv}/service.cpp
                                   ${_srv}/text.cpp ${_srv}/verify_pool.cpp)
target_include_directories(mikiwame_server PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(mikiwame_server PUBLIC Boost::headers PkgConfig::SQLITE3
                                             PkgConfig::PQXX PkgConfig::SECCOMP
                                             nlohmann_json::nlohmann_json
                                             Threads::Threads)

# The checker plays each replay with the game itself, reading the game's pictures the game's
# way: beside the program in a build tree, in share/mikiwame once installed.
add_library(mikiwame_server_verifier STATIC ${_srv}/verifier.cpp)
target_link_libraries(mikiwame_server_verifier PUBLIC mikiwame_server mikiwame_replay
                                                      mikiwame_posix_files)
add_executable(mikiwame-server ${_srv}/main.cpp)
target_link_libraries(mikiwame-server PRIVATE mikiwame_server_verifier)
add_dependencies(mikiwame-server pictures)

# The server is a component of its own, left out of the game's install and package:
# `cmake --install build --component server`, or its Debian package with
# `cpack --config build/CPackServerConfig.cmake`.
install(TARGETS mikiwame-server RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR} COMPONENT server
        EXCLUDE_FROM_ALL)
install(FILES ${_srv}/mikiwame-server.service DESTINATION lib/systemd/system COMPONENT server
        EXCLUDE_FROM_ALL)
set(_srv_man ${CMAKE_BINARY_DIR}/packaging/man/mikiwame-server.8.gz)
add_custom_command(
  OUTPUT ${_srv_man}
  COMMAND ${CMAKE_COMMAND} -E copy ${_srv}/mikiwame-server.8 ${CMAKE_BINARY_DIR}/packaging/man/
  COMMAND ${MIKIWAME_GZIP} -9nf ${CMAKE_BINARY_DIR}/packaging/man/mikiwame-server.8
  DEPENDS ${_srv}/mikiwame-server.8
  VERBATIM)
add_custom_target(server_man ALL DEPENDS ${_srv_man})
install(FILES ${_srv_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man8 COMPONENT server
        EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz ${CMAKE_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/mikiwame-server COMPONENT server
        EXCLUDE_FROM_ALL)

# The package's maintainer scripts come from debhelper's own systemd helpers, run on a scratch
# tree: the unit is enabled and started on install, restarted on upgrade, stopped on removal.
set(_srv_dh ${CMAKE_BINARY_DIR}/packaging/server-debhelper)
find_program(MIKIWAME_DH_INSTALLSYSTEMD dh_installsystemd)
find_program(MIKIWAME_DH_INSTALLDEB dh_installdeb)
set(_srv_scripts "")
if(MIKIWAME_DH_INSTALLSYSTEMD AND MIKIWAME_DH_INSTALLDEB)
  file(REMOVE_RECURSE ${_srv_dh})
  file(MAKE_DIRECTORY ${_srv_dh}/debian)
  file(WRITE ${_srv_dh}/debian/control
       "Source: mikiwame\nMaintainer: x <x@example.org>\nBuild-Depends: debhelper-compat (= 13)\n\n"
       "Package: mikiwame-server\nArchitecture: any\nDescription: scratch\n scratch\n")
  configure_file(${_srv}/mikiwame-server.service ${_srv_dh}/debian/mikiwame-server.service COPYONLY)
  execute_process(
    COMMAND ${MIKIWAME_DH_INSTALLSYSTEMD} -p mikiwame-server
    COMMAND_ERROR_IS_FATAL ANY
    WORKING_DIRECTORY ${_srv_dh})
  execute_process(
    COMMAND ${MIKIWAME_DH_INSTALLDEB} -p mikiwame-server
    COMMAND_ERROR_IS_FATAL ANY
    WORKING_DIRECTORY ${_srv_dh})
  foreach(_script postinst prerm postrm)
    list(APPEND _srv_scripts ${_srv_dh}/debian/mikiwame-server/DEBIAN/${_script})
  endforeach()
else()
  message(STATUS "debhelper not found: the server's package will have no maintainer scripts")
endif()

# The server's Debian package: the game's CPack settings with the server component only. It
# checks replays of its own version of the game only, so it needs exactly that version.
file(WRITE ${CMAKE_BINARY_DIR}/CPackServerConfig.cmake "
include(\"${CMAKE_BINARY_DIR}/CPackConfig.cmake\")
unset(CPACK_PROJECT_CONFIG_FILE)
set(CPACK_PACKAGE_NAME mikiwame-server)
set(CPACK_INSTALL_CMAKE_PROJECTS \"${CMAKE_BINARY_DIR};mikiwame;server;/\")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS \"mikiwame (= ${PROJECT_VERSION})\")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA \"${_srv_scripts}\")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS postgresql)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY \"world ranking service for the mikiwame kanji puzzle\")
set(CPACK_PACKAGE_DESCRIPTION \"Keeps one ranking per difficulty for every copy of mikiwame.
It issues each game's seed, plays the replay sent at the end of a game and
ranks only the outcome it computed. SQLite or PostgreSQL, a systemd unit,
and a JSON API over HTTP meant to sit behind a TLS proxy.\")
")

if(MIKIWAME_TESTS)
  # The tests' HTTP client.
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  add_library(mikiwame_fake_replay STATIC ${_srv}/tests/fake_replay.cpp)
  target_link_libraries(mikiwame_fake_replay PUBLIC mikiwame_server)
  add_executable(mikiwame-server-testing ${_srv}/tests/testing_main.cpp)
  target_link_libraries(mikiwame-server-testing PRIVATE mikiwame_fake_replay)

  # Starts the service and its PostgreSQL; the client's tests (tests/tests.cmake) use it too.
  add_library(mikiwame_server_harness STATIC ${_srv}/tests/harness.cpp)
  target_include_directories(mikiwame_server_harness PUBLIC ${_srv}/tests)
  target_link_libraries(mikiwame_server_harness PUBLIC mikiwame_fake_replay)
  target_compile_definitions(
    mikiwame_server_harness PRIVATE MIKIWAME_SERVER_TESTING="$<TARGET_FILE:mikiwame-server-testing>"
                                    MIKIWAME_PG_CLUSTER="${_srv}/tests/pg_cluster.sh")
  add_dependencies(mikiwame_server_harness mikiwame-server-testing)

  file(GLOB SERVER_TEST_SOURCES CONFIGURE_DEPENDS ${_srv}/tests/*_test.cpp)
  add_executable(server_tests ${SERVER_TEST_SOURCES})
  # Real replays come from the headless player on the scripted fake platform, which draws with
  # the desktop's faces, as the game's own replay tests do.
  target_link_libraries(server_tests PRIVATE mikiwame_server_harness mikiwame_server_verifier
                                             mikiwame_headless_player PkgConfig::HTTPLIB GTest::gtest
                                             GTest::gtest_main)
  # The fault test starts the testing service itself.
  target_compile_definitions(
    server_tests PRIVATE MIKIWAME_SERVER_TESTING="$<TARGET_FILE:mikiwame-server-testing>"
                         MIKIWAME_SERVER_EXE="$<TARGET_FILE:mikiwame-server>"
                         MIKIWAME_SERVER_UNIT="${_srv}/mikiwame-server.service"
                         MIKIWAME_GOLDEN_DIR="${CMAKE_SOURCE_DIR}/tests/golden/"
                         MIKIWAME_PG_CLUSTER="${_srv}/tests/pg_cluster.sh"
                         MIKIWAME_DATA_DIR="${MIKIWAME_DATA_OUT}/")
  add_dependencies(server_tests mikiwame-server-testing mikiwame-server pictures)
  # One program: the PostgreSQL cluster it starts is shared by its cases.
  add_test(NAME server_tests COMMAND server_tests)
  set_tests_properties(server_tests PROPERTIES LABELS server TIMEOUT 600)
endif()

# The benchmark's helpers (bench/server/run.sh): the floor, and the games it sends.
if(MIKIWAME_BENCH AND MIKIWAME_TESTS)
  add_executable(server_bench_floor ${CMAKE_SOURCE_DIR}/bench/server/floor.cpp)
  target_link_libraries(server_bench_floor PRIVATE Boost::headers Threads::Threads)
  add_executable(server_bench_prep ${CMAKE_SOURCE_DIR}/bench/server/prep.cpp)
  target_include_directories(server_bench_prep PRIVATE ${_srv}/tests)
  target_link_libraries(server_bench_prep PRIVATE PkgConfig::HTTPLIB mikiwame_fake_replay)
  # Real games: the headless player records them on the issued seeds.
  add_executable(server_bench_real ${CMAKE_SOURCE_DIR}/bench/server/real_games.cpp)
  target_link_libraries(server_bench_real PRIVATE PkgConfig::HTTPLIB mikiwame_server_verifier
                                                  mikiwame_headless_player)
  target_compile_definitions(server_bench_real PRIVATE MIKIWAME_DATA_DIR="${MIKIWAME_DATA_OUT}/")
  add_dependencies(server_bench_real pictures)
endif()

# The world-ranking service, mikiwame-server: HTTP with cpp-httplib, JSON with nlohmann-json,
# storage in SQLite or PostgreSQL (libpqxx). Native builds only.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(PQXX REQUIRED IMPORTED_TARGET libpqxx)
find_package(nlohmann_json 3 REQUIRED)
find_package(Threads REQUIRED)

set(_srv ${CMAKE_CURRENT_LIST_DIR})
add_library(mikiwame_server STATIC ${_srv}/cli.cpp ${_srv}/db.cpp ${_srv}/db_sqlite.cpp
                                   ${_srv}/db_postgres.cpp ${_srv}/http.cpp ${_srv}/service.cpp
                                   ${_srv}/text.cpp)
target_include_directories(mikiwame_server PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(mikiwame_server PUBLIC PkgConfig::HTTPLIB PkgConfig::SQLITE3
                                             PkgConfig::PQXX nlohmann_json::nlohmann_json
                                             Threads::Threads)

add_executable(mikiwame-server ${_srv}/main.cpp ${_srv}/verifier.cpp)
target_link_libraries(mikiwame-server PRIVATE mikiwame_server)

install(TARGETS mikiwame-server RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR} COMPONENT server)

if(MIKIWAME_TESTS)
  add_library(mikiwame_fake_replay STATIC ${_srv}/tests/fake_replay.cpp)
  target_link_libraries(mikiwame_fake_replay PUBLIC mikiwame_server)
  add_executable(mikiwame-server-testing ${_srv}/tests/testing_main.cpp)
  target_link_libraries(mikiwame-server-testing PRIVATE mikiwame_fake_replay)

  file(GLOB SERVER_TEST_SOURCES CONFIGURE_DEPENDS ${_srv}/tests/*_test.cpp)
  list(APPEND SERVER_TEST_SOURCES ${_srv}/tests/harness.cpp)
  add_executable(server_tests ${SERVER_TEST_SOURCES})
  target_include_directories(server_tests PRIVATE ${_srv}/tests)
  target_link_libraries(server_tests PRIVATE mikiwame_fake_replay GTest::gtest
                                             GTest::gtest_main)
  target_compile_definitions(
    server_tests PRIVATE MIKIWAME_SERVER_TESTING="$<TARGET_FILE:mikiwame-server-testing>"
                         MIKIWAME_PG_CLUSTER="${_srv}/tests/pg_cluster.sh")
  add_dependencies(server_tests mikiwame-server-testing)
  # One program: the PostgreSQL cluster it starts is shared by its cases.
  add_test(NAME server_tests COMMAND server_tests)
  set_tests_properties(server_tests PROPERTIES LABELS server TIMEOUT 600)
endif()

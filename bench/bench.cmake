# The benchmarks: frames, scaling, tunes, whole games and verification on the fake platform.
find_package(benchmark REQUIRED)
file(GLOB BENCH_SOURCES CONFIGURE_DEPENDS bench/*.cpp)
add_executable(benchmarks ${BENCH_SOURCES})
target_link_libraries(benchmarks PRIVATE mikiwame_game mikiwame_replay mikiwame_headless_player
                                         mikiwame_fake_backend mikiwame_platform_headless
                                         mikiwame_platform_sdl benchmark::benchmark)
target_compile_definitions(benchmarks PRIVATE MIKIWAME_DATA_DIR="${MIKIWAME_DATA_OUT}/")
add_dependencies(benchmarks pictures tunes)

# bench/startup.sh: the time from exec to the window mapped, beside a bare SDL window, and to
# the game's first picture in it.
pkg_check_modules(XDAMAGE REQUIRED IMPORTED_TARGET xdamage)
add_executable(startup_bare_window bench/startup/bare_window.cpp)
target_link_libraries(startup_bare_window PRIVATE PkgConfig::SDL2)
add_executable(startup_map_timer bench/startup/map_timer.cpp)
target_link_libraries(startup_map_timer PRIVATE PkgConfig::X11 PkgConfig::XDAMAGE)

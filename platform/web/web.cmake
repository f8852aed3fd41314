# The browser edition, compiled with Emscripten (configure with `emcmake cmake`; scripts/web.sh
# does it all). The target `site` assembles build-web/site/: the program, the page, the pictures,
# the faces with their licence and the tunes rendered to Ogg Vorbis.
include(ExternalProject)

# Pictures, tunes, effects, the icon and the code page 932 table come from host programs: a
# desktop configuration of this same tree in host/ (flags as build/, so the compiler cache
# serves both), building only the target web_inputs.
set(MIKIWAME_HOST_CC cc CACHE STRING "Host C compiler for the generators")
set(MIKIWAME_HOST_CXX c++ CACHE STRING "Host C++ compiler for the generators")
set(_host ${CMAKE_BINARY_DIR}/host)
set(_host_gen ${_host}/generated)
set(_host_files ${_host_gen}/effects_data.cpp ${_host_gen}/icon_data.cpp
                ${_host_gen}/cp932_table.inc)
foreach(_f ${MIKIWAME_DATA_FILES} ${MIKIWAME_LEARN_FILES})
  list(APPEND _host_files ${_host}/${_f})
endforeach()
set(_host_args -DMIKIWAME_PLATFORM=sdl -DMIKIWAME_TESTS=OFF -DMIKIWAME_BENCH=OFF
               -DMIKIWAME_WERROR=${MIKIWAME_WERROR} -DCMAKE_BUILD_TYPE=RelWithDebInfo
               -DCMAKE_C_COMPILER=${MIKIWAME_HOST_CC} -DCMAKE_CXX_COMPILER=${MIKIWAME_HOST_CXX})
if(CMAKE_CXX_COMPILER_LAUNCHER)
  list(APPEND _host_args -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
       -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER})
endif()
ExternalProject_Add(host_generators
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${_host}
  CMAKE_ARGS ${_host_args}
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${_host} --target web_inputs
  INSTALL_COMMAND ""
  # The host build knows its own dependencies; asking it each time costs a no-op ninja run.
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${_host_files})

# stb_truetype (libstb-dev) without the rest of the host's system headers.
if(NOT EXISTS /usr/include/stb/stb_truetype.h)
  message(FATAL_ERROR "stb_truetype.h not found: apt-get install libstb-dev")
endif()
file(MAKE_DIRECTORY ${MIKIWAME_GEN}/include)
file(CREATE_LINK /usr/include/stb ${MIKIWAME_GEN}/include/stb SYMBOLIC)

# Same flags as ever: -O2 whatever the build type's default, exceptions on. Bulk memory makes
# memcpy and memmove one instruction: without it, every row copy of 512 bytes or more (the
# frame's BitBlts) is a call out to JavaScript.
set(CMAKE_CXX_FLAGS_RELEASE "-O2")
add_compile_options(-fexceptions -mbulk-memory)

file(GLOB PLATFORM_WEB_SOURCES CONFIGURE_DEPENDS platform/web/*.cpp platform/posix/*.cpp)
# The page draws text with stb_truetype, as the headless platform can.
list(APPEND PLATFORM_WEB_SOURCES ${CMAKE_SOURCE_DIR}/platform/stb/fonts.cpp)
# Host tools, and the entry point, which goes into the program itself.
list(REMOVE_ITEM PLATFORM_WEB_SOURCES ${CMAKE_SOURCE_DIR}/platform/web/make_cp932_table.cpp
     ${CMAKE_SOURCE_DIR}/platform/web/compare_text.cpp ${CMAKE_SOURCE_DIR}/${MIKIWAME_WEB_ENTRY})

add_library(mikiwame_platform STATIC ${PLATFORM_CORE_SOURCES} ${PLATFORM_WEB_SOURCES})
# The scaler's SSE2 rows, as WebAssembly SIMD: the one piece of platform/native/ the page takes.
target_sources(mikiwame_platform PRIVATE ${CMAKE_SOURCE_DIR}/platform/native/scaler_simd.cpp)
target_compile_definitions(mikiwame_platform PRIVATE MIKIWAME_SCALER_SIMD)
set_source_files_properties(${CMAKE_SOURCE_DIR}/platform/scaler.cpp
                            ${CMAKE_SOURCE_DIR}/platform/native/scaler_simd.cpp PROPERTIES
                            COMPILE_OPTIONS "-msimd128;-msse2")
target_include_directories(mikiwame_platform PUBLIC ${CMAKE_SOURCE_DIR})
target_include_directories(mikiwame_platform PRIVATE ${_host_gen} ${MIKIWAME_GEN}/include)
add_dependencies(mikiwame_platform host_generators)

add_library(mikiwame_resources STATIC resources/builtin.cpp ${_host_gen}/effects_data.cpp
                                      ${_host_gen}/icon_data.cpp)
target_link_libraries(mikiwame_resources PUBLIC mikiwame_platform)

add_library(mikiwame_game STATIC ${GAME_SOURCES})
target_link_libraries(mikiwame_game PUBLIC mikiwame_platform mikiwame_resources)

# Replays: the page records each game, keeps the ranked ones and plays imported ones.
add_library(mikiwame_replay STATIC replay/format.cpp replay/stream.cpp replay/backends.cpp
                                   replay/game.cpp replay/shelf.cpp platform/headless/files.cpp)
target_link_libraries(mikiwame_replay PUBLIC mikiwame_game)

add_executable(mikiwame ${MIKIWAME_WEB_ENTRY} ${MIKIWAME_WEB_CHECK})
target_include_directories(mikiwame PRIVATE ${MIKIWAME_GEN}/include)
target_link_libraries(mikiwame PRIVATE mikiwame_replay mikiwame_game)
target_link_options(mikiwame PRIVATE
  -O2 -fexceptions -sASYNCIFY -sASYNCIFY_STACK_SIZE=262144 -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=67108864 -sFORCE_FILESYSTEM=1 -sENVIRONMENT=web -sEXIT_RUNTIME=0
  -sEXPORTED_FUNCTIONS=_main,_mk_push_event,_mk_check_data_file,_mk_watch_replay,_mk_world_watch,_mk_world_name_bytes,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=ccall,FS,addRunDependency,removeRunDependency -msimd128
  -mbulk-memory)

# The site, assembled by a script so that every step of it is in one readable place.
find_program(MIKIWAME_FLUIDSYNTH fluidsynth REQUIRED)
find_program(MIKIWAME_OGGENC oggenc REQUIRED)
# The packer needs Debian's python3 with its fontTools and brotli modules.
find_program(MIKIWAME_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
add_custom_target(site ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DHOST_DIR=${_host}
          -DPROGRAM_DIR=${CMAKE_BINARY_DIR} -DSITE_DIR=${CMAKE_BINARY_DIR}/site
          -DWORK_DIR=${CMAKE_BINARY_DIR}/site-work -DFLUIDSYNTH=${MIKIWAME_FLUIDSYNTH}
          -DOGGENC=${MIKIWAME_OGGENC} -DPYTHON3=${MIKIWAME_PYTHON3} -P ${CMAKE_SOURCE_DIR}/platform/web/site.cmake
  COMMENT "Assembling the site"
  VERBATIM)
add_dependencies(site mikiwame host_generators)

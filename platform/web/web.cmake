# The browser edition, compiled with Emscripten (configure with `emcmake cmake`; scripts/web.sh
# does it all): what its platform adds to the core and where its generated inputs come from.
# The program and the site are platform/web/program.cmake.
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

file(GLOB MIKIWAME_PLATFORM_EDITION_SOURCES CONFIGURE_DEPENDS platform/web/*.cpp)
# A host tool.
list(REMOVE_ITEM MIKIWAME_PLATFORM_EDITION_SOURCES
     ${CMAKE_SOURCE_DIR}/platform/web/make_cp932_table.cpp)
# The page draws text with stb_truetype, as the headless platform can; the scaler's SSE2 rows,
# as WebAssembly SIMD, are the one piece of platform/native/ the page takes.
list(APPEND MIKIWAME_PLATFORM_EDITION_SOURCES ${CMAKE_SOURCE_DIR}/platform/stb/fonts.cpp
     ${CMAKE_SOURCE_DIR}/platform/native/scaler_simd.cpp)
set_source_files_properties(${CMAKE_SOURCE_DIR}/platform/scaler.cpp
                            ${CMAKE_SOURCE_DIR}/platform/native/scaler_simd.cpp PROPERTIES
                            COMPILE_OPTIONS "-msimd128;-msse2")
# The page keeps its files in Emscripten's file system, the POSIX way.
set(MIKIWAME_PLATFORM_EDITION_LIBS mikiwame_posix_files)

add_library(mikiwame_inputs INTERFACE)
target_include_directories(mikiwame_inputs INTERFACE ${_host_gen} ${MIKIWAME_GEN}/include)
add_dependencies(mikiwame_inputs host_generators)
set(MIKIWAME_INPUTS_DIR ${_host_gen})

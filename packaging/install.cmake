# Installation (`cmake --install`, any prefix, DESTDIR honoured), the Debian package (CPack),
# and the tests of the installed game.
#
# The game finds its pictures and tunes beside itself or in ../share/mikiwame from its own
# folder, so the executable goes one level below the prefix: bin/ by default, games/ for the
# Debian package (configure that build with -DMIKIWAME_INSTALL_BINDIR=games).
set(MIKIWAME_INSTALL_BINDIR "${CMAKE_INSTALL_BINDIR}" CACHE STRING
    "Folder under the prefix for the game and its launcher (games for the Debian package)")
set(MIKIWAME_APP_ID io.github.mikiwame)

foreach(_dir IN ITEMS MIKIWAME_INSTALL_BINDIR CMAKE_INSTALL_DATADIR)
  if(IS_ABSOLUTE "${${_dir}}")
    set(_full_${_dir} "${${_dir}}")
  else()
    set(_full_${_dir} "${CMAKE_INSTALL_PREFIX}/${${_dir}}")
  endif()
endforeach()
get_filename_component(_data_seen "${_full_MIKIWAME_INSTALL_BINDIR}/../share/mikiwame" ABSOLUTE)
get_filename_component(_data_put "${_full_CMAKE_INSTALL_DATADIR}/mikiwame" ABSOLUTE)
if(NOT _data_seen STREQUAL _data_put)
  message(FATAL_ERROR "The installed game would look for its data in ${_data_seen}, but it "
                      "would be installed in ${_data_put}: keep MIKIWAME_INSTALL_BINDIR one "
                      "level below the prefix and CMAKE_INSTALL_DATADIR at share.")
endif()

# The game and the launcher that starts it in the player's data folder.
install(TARGETS mikiwame RUNTIME DESTINATION ${MIKIWAME_INSTALL_BINDIR})
# The replay checker beside the game, so it finds the pictures the game's way.
install(TARGETS mikiwame-verify RUNTIME DESTINATION ${MIKIWAME_INSTALL_BINDIR})
install(PROGRAMS ${CMAKE_CURRENT_LIST_DIR}/mikiwame-launcher
        DESTINATION ${MIKIWAME_INSTALL_BINDIR})

# Pictures and tunes (assets/manifest.cmake), as the build wrote them beside the executable.
set(_data_files)
foreach(_f ${MIKIWAME_DATA_FILES} ${MIKIWAME_LEARN_FILES})
  list(APPEND _data_files ${MIKIWAME_DATA_OUT}/${_f})
endforeach()
install(FILES ${_data_files} DESTINATION ${CMAKE_INSTALL_DATADIR}/mikiwame)

# Menu entry: Exec names the installed launcher by its full path (/usr/games is not on every
# desktop's PATH), so it is written at install time, once the prefix is known.
set(_desktop_out ${CMAKE_BINARY_DIR}/packaging/${MIKIWAME_APP_ID}.desktop)
install(CODE "
  set(MIKIWAME_DESKTOP_IN \"${CMAKE_CURRENT_LIST_DIR}/mikiwame.desktop\")
  set(MIKIWAME_DESKTOP_OUT \"${_desktop_out}\")
  set(MIKIWAME_LAUNCHER_DIR \"${MIKIWAME_INSTALL_BINDIR}\")
  include(\"${CMAKE_CURRENT_LIST_DIR}/desktop_entry.cmake\")")
install(FILES ${_desktop_out} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The screenshots are the build's screenshots/*.png, published under this address.
set(MIKIWAME_SCREENSHOT_URL "https://mikiwame.github.io/screenshots"
    CACHE STRING "Where the build's screenshots/*.png are published (https, no trailing /)")
configure_file(${CMAKE_CURRENT_LIST_DIR}/${MIKIWAME_APP_ID}.metainfo.xml
               ${CMAKE_BINARY_DIR}/packaging/${MIKIWAME_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${MIKIWAME_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Icons, drawn by the picture generator at MIKIWAME_ICON_SIZES (assets/pictures.cmake).
# Installing does not build, so they are part of ALL.
add_custom_target(install_files ALL)
add_dependencies(install_files icons)
foreach(_size ${MIKIWAME_ICON_SIZES})
  set(_icon_dir icons/hicolor/${_size}x${_size}/apps)
  install(FILES ${CMAKE_BINARY_DIR}/${_icon_dir}/mikiwame.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/${_icon_dir})
endforeach()

if(EXISTS ${CMAKE_SOURCE_DIR}/LICENSE)
  install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# Manual pages and the Debian changelog, compressed as Debian wants them (gzip -9, no name or
# time inside, so that two builds give the same bytes); the copyright file as it is.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog _changelog_top LIMIT_COUNT 1)
if(NOT _changelog_top MATCHES "^mikiwame \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog starts with \"${_changelog_top}\": its first "
                      "entry must be for version ${PROJECT_VERSION}")
endif()
find_program(MIKIWAME_GZIP gzip REQUIRED)
set(_compressed)
foreach(_in man/mikiwame.6 man/mikiwame-launcher.6 man/mikiwame-verify.6 changelog)
  set(_out ${CMAKE_BINARY_DIR}/packaging/${_in}.gz)
  add_custom_command(
    OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/${_in} ${CMAKE_BINARY_DIR}/packaging/${_in}
    COMMAND ${MIKIWAME_GZIP} -9nf ${CMAKE_BINARY_DIR}/packaging/${_in}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${_in}
    VERBATIM)
  list(APPEND _compressed ${_out})
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${_compressed})
install(FILES ${CMAKE_BINARY_DIR}/packaging/man/mikiwame.6.gz
              ${CMAKE_BINARY_DIR}/packaging/man/mikiwame-launcher.6.gz
              ${CMAKE_BINARY_DIR}/packaging/man/mikiwame-verify.6.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz ${CMAKE_CURRENT_LIST_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Debian package: `cpack -G DEB` in a build folder configured with
# -DMIKIWAME_INSTALL_BINDIR=games (CPack itself installs under /usr).
set(CPACK_PACKAGE_NAME mikiwame)
set(CPACK_PACKAGE_VENDOR "The mikiwame developers")
# Not a person's address: mail for the package goes to the project.
set(CPACK_PACKAGE_CONTACT "The mikiwame developers <mikiwame@users.noreply.github.com>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "kanji puzzle: find the one look-alike in a grid")
# Debian shows each line as it is: keep them under 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "A puzzle game about reading Japanese characters closely: a 16 by 11 grid
of one kanji hides one look-alike; click it before the clock runs out.
Three difficulties of 25 stages, music, and a top-three ranking per
difficulty.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The fonts, the soundfont, SDL2_mixer (opened at the first sound) and libcurl (at the first
# request to the world ranking) are found at run time, by name and by path: no linker sees them.
set(_found_at_run_time "fonts-ipafont-gothic, timgm6mb-soundfont, libsdl2-mixer-2.0-0, libcurl4")
find_program(MIKIWAME_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(MIKIWAME_DPKG_SHLIBDEPS)
  # The libraries the game links (SDL2, SDL2_ttf, fontconfig, the C and C++ run-times), with
  # the versions this build needs.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${_found_at_run_time}")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libsdl2-2.0-0, libsdl2-ttf-2.0-0, libfontconfig1, libx11-6, libc6, libstdc++6, libgcc-s1, ${_found_at_run_time}")
endif()
set(CPACK_MIKIWAME_BINDIR "${MIKIWAME_INSTALL_BINDIR}")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_options.cmake)
include(CPack)

# Tests of the installed game (tests/e2e/install_test.cpp): they install into a staging
# folder with this cmake, and read the error box's text through a preloaded recorder.
if(MIKIWAME_TESTS AND TARGET e2e_tests)
  add_library(mikiwame_message_box_log MODULE ${CMAKE_CURRENT_LIST_DIR}/tests/message_box_log.cpp)
  target_link_libraries(mikiwame_message_box_log PRIVATE PkgConfig::SDL2 ${CMAKE_DL_LIBS})
  add_dependencies(e2e_tests mikiwame_message_box_log install_files)
  target_compile_definitions(
    e2e_tests PRIVATE MIKIWAME_CMAKE_COMMAND="${CMAKE_COMMAND}"
                      MIKIWAME_MESSAGE_BOX_LOG="$<TARGET_FILE:mikiwame_message_box_log>"
                      MIKIWAME_INSTALL_BINDIR="${MIKIWAME_INSTALL_BINDIR}"
                      MIKIWAME_INSTALL_DATADIR="${CMAKE_INSTALL_DATADIR}"
                      MIKIWAME_APP_ID="${MIKIWAME_APP_ID}")
endif()

# Picture generator: the six .lc pictures beside the executable, the window icon compiled in,
# and the hicolor PNG icons for installation.
add_executable(make_pictures assets/make_pictures.cpp assets/pictures_art.cpp
                             assets/pictures_files.cpp assets/pictures_text.cpp)
target_link_libraries(make_pictures PRIVATE PkgConfig::SDL2 PkgConfig::SDL2TTF
                                            PkgConfig::FONTCONFIG)

set(_picture_outputs)
foreach(p ${MIKIWAME_PICTURES})
  list(APPEND _picture_outputs ${MIKIWAME_DATA_OUT}/${p})
endforeach()
add_custom_command(OUTPUT ${_picture_outputs}
  COMMAND make_pictures ${MIKIWAME_DATA_OUT}
  DEPENDS make_pictures
  COMMENT "Drawing pictures")
add_custom_target(pictures ALL DEPENDS ${_picture_outputs})

add_custom_command(OUTPUT ${MIKIWAME_GEN}/icon_data.cpp
  COMMAND make_pictures --icon-source ${MIKIWAME_GEN}/icon_data.cpp
  DEPENDS make_pictures
  COMMENT "Drawing the window icon")

# Desktop icons, drawn at each size rather than scaled from one.
set(MIKIWAME_ICON_SIZES 16 32 48 64 128 256)
set(_icon_outputs)
foreach(s ${MIKIWAME_ICON_SIZES})
  set(_png ${CMAKE_BINARY_DIR}/icons/hicolor/${s}x${s}/apps/mikiwame.png)
  add_custom_command(OUTPUT ${_png}
    COMMAND make_pictures --icon-png ${s} ${_png}
    DEPENDS make_pictures
    COMMENT "Drawing the ${s}x${s} desktop icon")
  list(APPEND _icon_outputs ${_png})
endforeach()
add_custom_target(icons DEPENDS ${_icon_outputs})

# The software centres' screenshots: the game's own full-screen pictures.
set(MIKIWAME_SCREENSHOTS doors over clear)
set(_screenshot_outputs)
foreach(s ${MIKIWAME_SCREENSHOTS})
  set(_png ${CMAKE_BINARY_DIR}/screenshots/${s}.png)
  add_custom_command(OUTPUT ${_png}
    COMMAND make_pictures --screenshot ${s} ${_png}
    DEPENDS make_pictures
    COMMENT "Drawing the screenshot ${s}.png")
  list(APPEND _screenshot_outputs ${_png})
endforeach()
add_custom_target(screenshots ALL DEPENDS ${_screenshot_outputs})

# The learners' data: look-alike pairs found on the game's own face, and the facts of their
# kanji from KANJIDIC2 (Debian's kanjidic-xml). Run again only when the generator, the
# dictionary or the face changes; the outputs in the build folder are the cache.
find_package(ZLIB REQUIRED)
set(MIKIWAME_KANJIDIC /usr/share/edict/kanjidic2.xml.gz CACHE FILEPATH "KANJIDIC2, gzipped")
set(MIKIWAME_PAIRS_FACE_DIR /usr/share/fonts/opentype/ipafont-gothic CACHE PATH
    "Folder of ipagp.ttf, the face the pairs are measured on")
if(NOT EXISTS ${MIKIWAME_KANJIDIC})
  message(FATAL_ERROR "${MIKIWAME_KANJIDIC} not found: apt-get install kanjidic-xml")
endif()
add_library(mikiwame_likeness STATIC assets/likeness.cpp assets/kanjidic.cpp)
target_link_libraries(mikiwame_likeness PUBLIC mikiwame_platform ZLIB::ZLIB)
# Eight million comparisons: optimised in every build type, sanitised builds included.
target_compile_options(mikiwame_likeness PRIVATE -O2)
add_executable(make_pairs assets/make_pairs.cpp)
target_link_libraries(make_pairs PRIVATE mikiwame_likeness mikiwame_game mikiwame_platform_headless)

set(_learn_outputs)
foreach(f ${MIKIWAME_LEARN_FILES} pairs-report.txt pairs-sheet.bmp)
  list(APPEND _learn_outputs ${MIKIWAME_DATA_OUT}/${f})
endforeach()
add_custom_command(OUTPUT ${_learn_outputs}
  COMMAND make_pairs ${MIKIWAME_KANJIDIC} ${MIKIWAME_PAIRS_FACE_DIR} ${MIKIWAME_DATA_OUT}
  DEPENDS make_pairs ${MIKIWAME_KANJIDIC} ${MIKIWAME_PAIRS_FACE_DIR}/ipagp.ttf
  COMMENT "Finding look-alike kanji")
add_custom_target(learn_data ALL DEPENDS ${_learn_outputs})

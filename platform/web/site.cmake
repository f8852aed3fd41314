# Assembles the browser edition's site: cmake -DSOURCE_DIR=... -DHOST_DIR=... -DPROGRAM_DIR=...
#   -DSITE_DIR=... -DWORK_DIR=... -DFLUIDSYNTH=... -DOGGENC=... -DPYTHON3=...
#   -P platform/web/site.cmake
# A tune is rendered again (into WORK_DIR, kept between builds) only when its MIDI file's bytes
# change or this script is newer than its Ogg file. The packer at the end renames every file
# by its contents, so the site is put together from plain names each time.
cmake_minimum_required(VERSION 3.16)
include(${SOURCE_DIR}/assets/manifest.cmake)
include(${SOURCE_DIR}/app/facts.cmake)

# Put together beside the finished site, which is replaced only once this one is whole.
set(_final ${SITE_DIR})
set(SITE_DIR ${SITE_DIR}.new)
file(REMOVE_RECURSE ${SITE_DIR})
file(MAKE_DIRECTORY ${SITE_DIR}/fonts ${WORK_DIR})
function(put from to)
  execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${from} ${to}
                  RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "Could not copy ${from} to ${to}")
  endif()
endfunction()

foreach(_f mikiwame.js mikiwame.wasm)
  put(${PROGRAM_DIR}/${_f} ${SITE_DIR}/${_f})
endforeach()
foreach(_f index.html page.js world.js page.css sw.js)
  put(${SOURCE_DIR}/platform/web/${_f} ${SITE_DIR}/${_f})
endforeach()
foreach(_f ${MIKIWAME_PICTURES})
  put(${HOST_DIR}/${_f} ${SITE_DIR}/${_f})
endforeach()
# The learners' data (CC BY-SA 4.0, as its first line says), fetched after the pictures.
foreach(_f ${MIKIWAME_LEARN_FILES})
  put(${HOST_DIR}/${_f} ${SITE_DIR}/${_f})
endforeach()
foreach(_f ipagp.ttf ipag.ttf)
  put(/usr/share/fonts/opentype/ipafont-gothic/${_f} ${SITE_DIR}/fonts/${_f})
endforeach()
# The faces' licence travels with them.
put(/usr/share/doc/fonts-ipafont-gothic/copyright ${SITE_DIR}/fonts/LICENSE-IPA-Font.txt)

# The names the page fetches, from the manifest; tunes by their stem, as the page adds .ogg.
set(_tune_stems)
foreach(_t ${MIKIWAME_TUNES})
  get_filename_component(_stem ${_t} NAME_WE)
  list(APPEND _tune_stems ${_stem})
endforeach()
# The page fetches only what the title draws before its first frame; the other pictures follow
# in the order a player first meets them: the doors, their labels, game over, the clear.
set(_title_pictures mttlback.lc)
set(_picture_order ${_title_pictures} ld.lc nl.lc df.lc over.lc clr.lc)
set(_unordered ${MIKIWAME_PICTURES})
list(REMOVE_ITEM _unordered ${_picture_order})
set(_unknown ${_picture_order})
list(REMOVE_ITEM _unknown ${MIKIWAME_PICTURES})
if(_unordered OR _unknown)
  message(FATAL_ERROR "site.cmake's picture order (${_picture_order}) does not match the "
                      "manifest's pictures (${MIKIWAME_PICTURES})")
endif()
string(REPLACE ";" "\", \"" _pictures "${_picture_order}")
string(REPLACE ";" "\", \"" _title "${_title_pictures}")
string(REPLACE ";" "\", \"" _tunes "${_tune_stems}")
string(REPLACE ";" "\", \"" _learn "${MIKIWAME_LEARN_FILES}")
string(REPLACE ";" "\", \"" _difficulties "${MIKIWAME_DIFFICULTY_NAMES}")
file(WRITE ${WORK_DIR}/assets.js
  "// Written by the build from assets/manifest.cmake and app/facts.cmake.\n"
  "window.MkAssets = { pictures: [\"${_pictures}\"], title: [\"${_title}\"], "
  "tunes: [\"${_tunes}\"], learn: [\"${_learn}\"] };\n"
  "window.MkGame = { difficulties: [\"${_difficulties}\"], "
  "replayMaxBytes: ${MIKIWAME_REPLAY_MAX_BYTES}, replayShelf: { prefix: \"${MIKIWAME_REPLAY_SHELF_PREFIX}\", "
  "suffix: \"${MIKIWAME_REPLAY_SHELF_SUFFIX}\", beforeReset: \"${MIKIWAME_REPLAY_SHELF_BEFORE_RESET}\" }, "
  "tableBeforeReset: \"${MIKIWAME_TABLE_BEFORE_RESET}\" };\n")
put(${WORK_DIR}/assets.js ${SITE_DIR}/assets.js)

# The tunes, rendered as the desktop plays them (FluidSynth, TimGM6mb), to Ogg Vorbis. The MIDI
# file each was rendered from is kept, so a tune written again with the same bytes is not
# rendered again.
set(_sf2 /usr/share/sounds/sf2/TimGM6mb.sf2)
foreach(_stem ${_tune_stems})
  set(_mid ${HOST_DIR}/${_stem}.ppr)
  set(_ogg ${WORK_DIR}/${_stem}.ogg)
  set(_rendered ${WORK_DIR}/${_stem}.rendered.ppr)
  if(EXISTS ${_ogg} AND EXISTS ${_rendered}
     AND NOT ${CMAKE_CURRENT_LIST_FILE} IS_NEWER_THAN ${_ogg})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${_mid} ${_rendered}
                    RESULT_VARIABLE _differs)
    if(_differs EQUAL 0)
      put(${_ogg} ${SITE_DIR}/${_stem}.ogg)
      continue()
    endif()
  endif()
  message(STATUS "Rendering ${_stem}.ogg")
  execute_process(COMMAND ${FLUIDSYNTH} -ni -g 0.5 -F ${WORK_DIR}/${_stem}.wav -r 44100 ${_sf2}
                          ${_mid}
                  OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE _rc)
  # Quality 0 (about 64 kbit/s): the tunes are most of the page's bytes, and this keeps the
  # whole page, tunes and faces included, under 8 MB.
  if(_rc EQUAL 0)
    execute_process(COMMAND ${OGGENC} -Q -q 0 -o ${_ogg}.tmp ${WORK_DIR}/${_stem}.wav
                    RESULT_VARIABLE _rc)
  endif()
  file(REMOVE ${WORK_DIR}/${_stem}.wav)
  if(NOT _rc EQUAL 0)
    file(REMOVE ${_ogg}.tmp)
    message(FATAL_ERROR "Could not render ${_mid} to ${_ogg}")
  endif()
  file(RENAME ${_ogg}.tmp ${_ogg})
  put(${_mid} ${_rendered})
  put(${_ogg} ${SITE_DIR}/${_stem}.ogg)
endforeach()

# Faces cut, names hashed, the web app manifest and icons, the worker's list of files and the
# precompressed copies: the last step, so it sees every file above.
string(REPLACE ";" ".ogg;" _tune_files "${_tune_stems}.ogg")
# The faces are cut to the literals of the game's sources and of generated/ (the facts of
# app/facts.cmake, such as the difficulties' names, are drawn too).
execute_process(COMMAND ${PYTHON3} ${SOURCE_DIR}/scripts/pack-site.py ${SITE_DIR}
                        --icon ${HOST_DIR}/generated/icon_data.cpp
                        --pictures ${MIKIWAME_PICTURES} --title-pictures ${_title_pictures}
                        --tunes ${_tune_files} --learn ${MIKIWAME_LEARN_FILES}
                        --sources ${SOURCE_DIR}/app ${SOURCE_DIR}/game ${SOURCE_DIR}/menus
                        ${SOURCE_DIR}/display ${PROGRAM_DIR}/generated
                        --screenshots ${HOST_DIR}/ld.lc ${HOST_DIR}/clr.lc
                RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "Could not pack ${SITE_DIR}")
endif()
file(REMOVE_RECURSE ${_final})
file(RENAME ${SITE_DIR} ${_final})

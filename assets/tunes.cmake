# Tune generator: the four Standard MIDI files beside the executable.
set(MIKIWAME_TUNE_SOURCES
    assets/tunes_smf.cpp assets/tunes_score.cpp assets/tunes_songs.cpp assets/tunes_mus01.cpp
    assets/tunes_mus02.cpp assets/tunes_mus03.cpp assets/tunes_mus04.cpp)
add_executable(make_tunes assets/make_tunes.cpp ${MIKIWAME_TUNE_SOURCES})
target_include_directories(make_tunes PRIVATE ${CMAKE_SOURCE_DIR})

set(_tune_outputs)
foreach(t ${MIKIWAME_TUNES})
  list(APPEND _tune_outputs ${MIKIWAME_DATA_OUT}/${t})
endforeach()
add_custom_command(OUTPUT ${_tune_outputs}
  COMMAND make_tunes ${MIKIWAME_DATA_OUT}
  DEPENDS make_tunes
  COMMENT "Writing tunes")
add_custom_target(tunes ALL DEPENDS ${_tune_outputs})

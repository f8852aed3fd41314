# Tune generator: the four Standard MIDI files beside the executable.
# The score helpers it is written with are a library of their own, for their tests.
add_library(mikiwame_tune_score STATIC assets/tunes_smf.cpp assets/tunes_score.cpp)
target_include_directories(mikiwame_tune_score PUBLIC ${CMAKE_SOURCE_DIR})
add_executable(make_tunes assets/make_tunes.cpp assets/tunes_songs.cpp assets/tunes_mus01.cpp
                          assets/tunes_mus02.cpp assets/tunes_mus03.cpp assets/tunes_mus04.cpp)
target_link_libraries(make_tunes PRIVATE mikiwame_tune_score)

set(_tune_outputs)
foreach(t ${MIKIWAME_TUNES})
  list(APPEND _tune_outputs ${MIKIWAME_DATA_OUT}/${t})
endforeach()
add_custom_command(OUTPUT ${_tune_outputs}
  COMMAND make_tunes ${MIKIWAME_DATA_OUT}
  DEPENDS make_tunes
  COMMENT "Writing tunes")
add_custom_target(tunes ALL DEPENDS ${_tune_outputs})

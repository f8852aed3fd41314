# Effect synthesiser: the three WAVE effects compiled into the program.
set(MIKIWAME_EFFECT_SOURCES resources/effects_synth.cpp)
add_executable(make_effects resources/make_effects.cpp ${MIKIWAME_EFFECT_SOURCES})
target_include_directories(make_effects PRIVATE ${CMAKE_SOURCE_DIR})
add_custom_command(OUTPUT ${MIKIWAME_GEN}/effects_data.cpp
  COMMAND make_effects ${MIKIWAME_GEN}/effects_data.cpp
  DEPENDS make_effects
  COMMENT "Synthesising effects")

# Effect synthesiser: the three WAVE effects compiled into the program.
add_executable(make_effects resources/make_effects.cpp)
add_custom_command(OUTPUT ${MIKIWAME_GEN}/effects_data.cpp
  COMMAND make_effects ${MIKIWAME_GEN}/effects_data.cpp
  DEPENDS make_effects
  COMMENT "Synthesising effects")

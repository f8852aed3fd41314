# The browser's program and its site. The target `site` assembles build-web/site/: the program,
# the page, the pictures, the faces with their licence and the tunes rendered to Ogg Vorbis.
add_executable(mikiwame ${MIKIWAME_WEB_ENTRY} ${MIKIWAME_WEB_CHECK})
target_include_directories(mikiwame PRIVATE ${MIKIWAME_GEN}/include)
# Replays: the page records each game, keeps the ranked ones and plays imported ones.
target_link_libraries(mikiwame PRIVATE mikiwame_replay mikiwame_game)
target_link_options(mikiwame PRIVATE
  -O2 -fexceptions -sASYNCIFY -sASYNCIFY_STACK_SIZE=262144 -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=67108864 -sFORCE_FILESYSTEM=1 -sENVIRONMENT=web -sEXIT_RUNTIME=0
  -sEXPORTED_FUNCTIONS=_main,_mk_push_event,_mk_check_data_file,_mk_watch_replay,_mk_world_watch,_mk_world_name_bytes,_mk_review_language,_mk_review_cards,_malloc,_free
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

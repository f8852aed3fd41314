# Replays: the file, recording and playing back, and the verifier. The library needs the game
# and the platform core only: no SDL, no audio device, no faces.
add_library(mikiwame_replay STATIC ${CMAKE_SOURCE_DIR}/replay/format.cpp
                                   ${CMAKE_SOURCE_DIR}/replay/stream.cpp
                                   ${CMAKE_SOURCE_DIR}/replay/backends.cpp
                                   ${CMAKE_SOURCE_DIR}/replay/game.cpp
                                   ${CMAKE_SOURCE_DIR}/replay/shelf.cpp
                                   ${CMAKE_SOURCE_DIR}/replay/review.cpp
                                   ${CMAKE_SOURCE_DIR}/replay/review_json.cpp)
target_link_libraries(mikiwame_replay PUBLIC mikiwame_game mikiwame_memory_files)

# Facts of the game the page's scripts need as well as the program, named once: the build
# writes them into generated/game_facts.h for the program and into the site's assets.js
# (window.MkGame) for the page.
# The difficulties' names, easiest first.
set(MIKIWAME_DIFFICULTY_NAMES 鬼簡 鬼凡 鬼畜)
# A replay file is never larger; readers stop there.
set(MIKIWAME_REPLAY_MAX_BYTES 1048576)
# The page keeps each ranked game's replay beside the table as PREFIX<difficulty>-<place>SUFFIX.
set(MIKIWAME_REPLAY_SHELF_PREFIX replay-)
set(MIKIWAME_REPLAY_SHELF_SUFFIX .rpl)
# What a ranking reset sets aside: the table under this name, each replay with this after the
# prefix.
set(MIKIWAME_TABLE_BEFORE_RESET pekoto.dat.before-reset)
set(MIKIWAME_REPLAY_SHELF_BEFORE_RESET before-reset-)

# The game's data files, named once. The pictures and tunes generators write them, the install
# rules and the browser's site ship them, and the tests and scripts read the lists this file
# writes into the build folder (generated/asset_files.h, generated/asset_files.txt,
# site/assets.js).
set(MIKIWAME_PICTURES mttlback.lc ld.lc over.lc clr.lc nl.lc df.lc)
set(MIKIWAME_TUNES mus01.ppr mus02.ppr mus03.ppr mus04.ppr)
set(MIKIWAME_DATA_FILES ${MIKIWAME_PICTURES} ${MIKIWAME_TUNES})
# The learners' data (assets/pairs.cmake), made from KANJIDIC2: installed beside the pictures.
set(MIKIWAME_LEARN_FILES pairs.tsv kanji.tsv)

#!/usr/bin/env bash
# Builds the browser edition into build-web/site/ and serves that folder at
# http://127.0.0.1:8080/ (PORT changes the port) with its precompressed copies. With --build it
# only builds. Any static web server can serve build-web/site/ (README: nginx, Apache).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-web
site=$out/site
jobs=${JOBS:-2}
# emcc runs helper scripts with node and needs Debian's node modules.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

scripts/deps.sh web
build_only=""
[ "${1:-}" = "--build" ] && build_only=1

# Pictures, tunes, effects and the icon come from the desktop build's generators.
cmake -S . -B "$out/native" -DMIKIWAME_TESTS=OFF -DMIKIWAME_BENCH=OFF >/dev/null
cmake --build "$out/native" -j"$jobs" --target pictures tunes mikiwame_resources >/dev/null

# Code page 932 table from the C library's converter.
mkdir -p "$out/gen"
# stb_truetype (libstb-dev) without the rest of the system headers.
ln -sfn /usr/include/stb "$out/gen/stb"
if [ ! -f "$out/gen/cp932_table.inc" ] || [ platform/web/make_cp932_table.cpp -nt "$out/gen/cp932_table.inc" ]; then
  g++ -std=c++17 -O2 platform/web/make_cp932_table.cpp -o "$out/gen/make_cp932_table"
  "$out/gen/make_cp932_table" >"$out/gen/cp932_table.inc.tmp"
  mv "$out/gen/cp932_table.inc.tmp" "$out/gen/cp932_table.inc"
fi

make -s -j"$jobs" -f platform/web/web.mk OUT="$out" GEN="$out/gen" NATIVE="$out/native"

# The site is assembled afresh from plain names; pack-site.py renames and compresses it.
rm -rf "$site.new"
mkdir -p "$site.new/fonts"
cp "$out/mikiwame.js" "$out/mikiwame.wasm" platform/web/index.html platform/web/page.js \
  platform/web/page.css platform/web/sw.js "$site.new/"
for f in mttlback.lc ld.lc over.lc clr.lc nl.lc df.lc; do cp "$out/native/$f" "$site.new/"; done
cp /usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf "$site.new/fonts/"
# The faces' licence travels with them.
cp /usr/share/doc/fonts-ipafont-gothic/copyright "$site.new/fonts/LICENSE-IPA-Font.txt"

# The tunes, rendered as the desktop plays them (FluidSynth, TimGM6mb), to Ogg Vorbis.
sf2=/usr/share/sounds/sf2/TimGM6mb.sf2
mkdir -p "$out/tunes"
for t in mus01 mus02 mus03 mus04; do
  if [ ! -f "$out/tunes/$t.ogg" ] || [ "$out/native/$t.ppr" -nt "$out/tunes/$t.ogg" ]; then
    fluidsynth -ni -g 0.5 -F "$out/$t.wav" -r 44100 "$sf2" "$out/native/$t.ppr" >/dev/null 2>&1
    oggenc -Q -q 2 -o "$out/tunes/$t.ogg" "$out/$t.wav"
    rm -f "$out/$t.wav"
  fi
  cp "$out/tunes/$t.ogg" "$site.new/"
done

# Faces cut, names hashed, manifest, icons, the worker's list, precompressed copies (with
# Debian's python3, whose fonttools and brotli modules it needs).
/usr/bin/python3 scripts/pack-site.py "$site.new" --icon "$out/native/generated/icon_data.cpp" \
  --sources app game menus display
rm -rf "$site"
mv "$site.new" "$site"

echo "Built $site ($(du -sh "$site" | cut -f1))"
[ -n "$build_only" ] && exit 0
port=${PORT:-8080}
exec python3 scripts/serve.py "$site" "$port"

#!/usr/bin/env bash
# scripts/check-layers.sh on one-file trees: each case is a file, its text, and the line the
# check must name (0: the tree must pass).
set -uo pipefail
check=$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-layers.sh
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

failures=0
run_case() {
  local file=$1 text=$2 line=$3
  local tree=$tmp/tree
  rm -rf "$tree"
  mkdir -p "$tree/$(dirname "$file")"
  printf '%b\n' "$text" >"$tree/$file"
  local out code=0
  out=$("$check" "$tree" 2>&1) || code=$?
  if [ "$line" -eq 0 ]; then
    [ "$code" -eq 0 ] && return
    echo "FAIL: $file should pass: ${text//$'\n'/ | }"$'\n'"$out"
  else
    [ "$code" -ne 0 ] && grep -q "^$file:$line: " <<<"$out" && return
    echo "FAIL: $file should be flagged at line $line (exit $code): ${text//$'\n'/ | }"$'\n'"$out"
  fi
  failures=$((failures + 1))
}

# file | text (\n between lines) | flagged line
cases=(
  # The platform includes no game folder, in either include form.
  'platform/sdl/backend.cpp|#include <SDL.h>\n#include "app/Unit1.h"|2'
  'platform/web/main.cpp|#include "game/geometry.h"|1'
  'platform/form.cpp|# include <menus/data_table.h>|1'
  'platform/headless/fake.cpp|#include "display/DisplayMode.h"|1'
  'platform/form.cpp|#include "platform/form.h"\n#include <string>|0'
  # Nor replays, which are the game's.
  'platform/web/world.cpp|#include <string>\n#include "replay/format.h"|2'
  # No difficulty by name anywhere in the platform, its page scripts included.
  'platform/web/world.js|const a = 1;\nconst kNames = ["鬼簡", "鬼凡", "鬼畜"];|2'
  'platform/web/backend.cpp|  say("鬼畜");|1'
  'platform/web/page.js|const kNames = window.MkGame.difficulties;|0'
  # The game includes no SDL, Emscripten or POSIX file header.
  'app/main.cpp|#include <SDL.h>|1'
  'game/play.cpp|#include <SDL2/SDL_ttf.h>|1'
  'menus/data_file.cpp|#include <string>\n#include <fcntl.h>|2'
  'app/lifecycle.cpp|#include <sys/stat.h>|1'
  'display/layout.cpp|#include <unistd.h>|1'
  'menus/ranking.cpp|#include <dirent.h>|1'
  'app/web_main.cpp|#include <emscripten.h>|1'
  'app/web_main.cpp|#include <emscripten/html5.h>|1'
  'game/play.cpp|#include "platform/files.h"\n#include <cstdio>|0'
  # Of the platform, only its interfaces.
  'app/web_main.cpp|#include "platform/page.h"\n#include "platform/web/backend.h"|2'
  'app/main.cpp|#include <platform/sdl/backend.h>|1'
  'menus/ranking.cpp|#include "platform/headless/files.h"|1'
  'app/lifecycle.cpp|#include "platform/posix/files.h"|1'
  'app/web_main.cpp|#include "platform/page.h"\n#include "platform/backend.h"|0'
  # Scenes by name, never by number.
  'menus/ranking.cpp|void f() {\n  scene = 7;\n}|2'
  'menus/ranking.cpp|  scene = 9 + d;|1'
  'app/frame_loop.cpp|  if (scene == 6) return;|1'
  'app/keyboard_nav.cpp|  return scene >= 3 \&\& scene <= 5;|1'
  'app/keyboard_nav.cpp|  if (scene!=12) go();|1'
  'app/keyboard_nav.cpp|  if (3 < scene) go();|1'
  'app/frame_loop.cpp|void f() {\n  switch (scene) {\n    case Scene::Title:\n      break;\n    case 10:\n      break;\n  }\n}|5'
  'app/frame_loop.cpp|  switch (scene) {\n    case Scene::Title: {\n      DrawTitle();\n    } break;\n    case 4: break;\n  }|5'
  'app/frame_loop.cpp|  scene = Scene::Play;\n  if (scene == Scene::Title) go();|0'
  'app/frame_loop.cpp|  switch (scene) {\n    case Scene::Title: break;\n  }\n  switch (key) {\n    case 10: break;\n  }|0'
  'app/frame_loop.cpp|  lastScene = 3;\n  scenes = 2;\n  scene_count == 4;|0'
  'app/frame_loop.cpp|  go(); // scene = 7 was the old way|0'
  # The scene rule is the game'"'"'s own: the platform may count its own things.
  'platform/web/page_glue.cpp|  scene = 7;|0'
)

for c in "${cases[@]}"; do
  IFS='|' read -r file text line <<<"$c"
  run_case "$file" "$text" "$line"
done
echo "${#cases[@]} cases, $failures failed"
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# Checks the layering of the sources and names each breach as file:line:
# - nothing under platform/ includes the game (app/, game/, menus/, display/) or replay/;
# - nothing under platform/ (its scripts and pages included) names a difficulty: the game's
#   facts are the game's (app/facts.cmake);
# - the game includes no SDL, Emscripten or POSIX file header, and of the platform only its
#   interfaces: no header of an implementation (platform/web/, sdl/, headless/, curl/, stb/,
#   posix/);
# - the game names scenes, never their numbers (`scene == 6`, `scene = 9 + d`, a `case 10:` in a
#   switch on the scene).
#   scripts/check-layers.sh [source root, default the repository]
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root"

sources() { find "$@" -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort; }
game_dirs=()
for d in app game menus display; do [ -d "$d" ] && game_dirs+=("$d"); done
platform_files=$([ -d platform ] && sources platform || true)
platform_all=$([ -d platform ] && find platform -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.js' -o -name '*.html' \) | sort || true)
game_files=$([ ${#game_dirs[@]} -gt 0 ] && sources "${game_dirs[@]}" || true)

hits=0
report() {
  # grep -n output (file:line:text) with a reason in front of the text.
  while IFS= read -r hit; do
    [ -n "$hit" ] || continue
    echo "${hit%%:*}:$(cut -d: -f2 <<<"$hit"): $1: $(cut -d: -f3- <<<"$hit" | sed 's/^[[:space:]]*//')"
    hits=$((hits + 1))
  done
}

if [ -n "$platform_files" ]; then
  # shellcheck disable=SC2086
  report "platform code includes the game" < <(grep -nHE \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<](app|game|menus|display|replay)/' \
    $platform_files || true)
fi
if [ -n "$platform_all" ]; then
  # shellcheck disable=SC2086
  report "platform code names a difficulty" < <(grep -nHE '鬼簡|鬼凡|鬼畜' $platform_all || true)
fi

if [ -n "$game_files" ]; then
  # shellcheck disable=SC2086
  report "game code includes a platform header" < <(grep -nHE \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](SDL|emscripten|fcntl\.h|unistd\.h|sys/|dirent\.h)' \
    $game_files || true)
  # shellcheck disable=SC2086
  report "game code includes a platform implementation" < <(grep -nHE \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]platform/(web|sdl|headless|curl|stb|posix)/' \
    $game_files || true)
  # Line comments are dropped first, so a comment may still talk about scene 6.
  # shellcheck disable=SC2086
  report "bare scene number" < <(awk '
    FNR == 1 { depth = 0; scene_switch = -1 }
    {
      line = $0
      sub(/\/\/.*/, "", line)
      bare = line ~ /(^|[^A-Za-z0-9_])scene[[:space:]]*(==|!=|<=|>=|<|>|=)[[:space:]]*[0-9]/ ||
             line ~ /[0-9][[:space:]]*(==|!=|<=|>=|<|>)[[:space:]]*scene([^A-Za-z0-9_]|$)/
      if (line ~ /switch[[:space:]]*\([[:space:]]*scene[[:space:]]*\)/) scene_switch = depth
      if (scene_switch >= 0 && line ~ /case[[:space:]]+[0-9]+[[:space:]]*:/) bare = 1
      if (bare) print FILENAME ":" FNR ":" $0
      n = gsub(/\{/, "{", line); depth += n
      n = gsub(/\}/, "}", line); depth -= n
      if (scene_switch >= 0 && depth <= scene_switch && line ~ /\}/) scene_switch = -1
    }' $game_files)
fi

if [ "$hits" -gt 0 ]; then
  echo "check-layers: $hits breach(es) above" >&2
  exit 1
fi
echo "check-layers: clean"

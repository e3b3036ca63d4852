#!/usr/bin/env bash
# The include-layer check: a folder includes only from the folders above it, and the judge
# engine and the emulators never include each other. Layers, top first:
#   platform; toolkit; cpu65, cpu68k; tools; machines; kelno/search; kelno/eval;
#   kelno/engine; the judge engine's own tools (tools/match, nettrain, selfplay: they play
#   and train the engine, so they sit below it and count as its side); judge; ensemble
# A module's tests/ and bench/ belong to the module. Prints each include that breaks a rule
# and exits 1 when there is one.
set -uo pipefail
cd "$(dirname "$0")/.."

layer_of() {   # path -> "rank name", or nothing for a path outside the layers
  case "$1" in
    platform/*) echo "0 platform" ;;
    toolkit/*) echo "10 toolkit" ;;
    cpu65/*) echo "20 cpu65" ;;
    cpu68k/*) echo "20 cpu68k" ;;
    tools/match/* | tools/nettrain/* | tools/selfplay/*) echo "75 kelno-tools" ;;
    tools/*) echo "30 tools" ;;
    machines/*) echo "40 machines" ;;
    kelno/search/*) echo "50 kelno/search" ;;
    kelno/eval/*) echo "60 kelno/eval" ;;
    kelno/engine/*) echo "70 kelno/engine" ;;
    judge/*) echo "80 judge" ;;
    ensemble/*) echo "90 ensemble" ;;
  esac
}

is_emulator() { case "$1" in cpu65 | cpu68k | machines) return 0 ;; esac; return 1; }
is_kelno() { case "$1" in kelno/* | kelno-tools) return 0 ;; esac; return 1; }

broken=0
while IFS= read -r file; do
  read -r own_rank own_name <<<"$(layer_of "$file")"
  [ -n "${own_name:-}" ] || continue
  while IFS= read -r included; do
    target=$(layer_of "$included")
    [ -n "$target" ] || continue   # a system, generated or third-party header
    read -r rank name <<<"$target"
    why=""
    if [ "$rank" -gt "$own_rank" ]; then
      why="$own_name may not include the layer below it, $name"
    elif [ "$rank" -eq "$own_rank" ] && [ "$name" != "$own_name" ]; then
      why="$own_name and $name are side by side and do not include each other"
    elif is_kelno "$own_name" && is_emulator "$name"; then
      why="the judge engine never includes emulator code"
    elif is_emulator "$own_name" && is_kelno "$name"; then
      why="emulator code never includes the judge engine"
    fi
    if [ -n "$why" ]; then
      echo "$file: #include \"$included\": $why"
      broken=1
    fi
  done < <(sed -n -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' "$file")
done < <(git ls-files -- '*.h' '*.hpp' '*.cpp' '*.cc' '*.inc')

if [ "$broken" -ne 0 ]; then
  echo "include-layer check: failed"
  exit 1
fi
echo "include-layer check: passed"

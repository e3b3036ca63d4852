#!/usr/bin/env bash
# Fills a folder with the units' own test stand-in firmware (variant 0 of each, assembled by a
# native build) under the image file names the README gives, and a HG440 module fixture (the
# tag V65L, format 1, the rest zero): a build pointed at it with BRISEL_ROM_DIR takes the path
# of a user with images. A file is written only when its content differs, so that a build
# made from the folder is not redone for nothing.
#   scripts/standin_roms.sh <native-build-dir> <folder>
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 <native-build-dir> <folder>" >&2; exit 2; }
native=$1 dest=$2
mkdir -p "$dest"

put() {   # source name
  local source=$1 target="$dest/$2"
  [ -f "$source" ] || { echo "$0: no stand-in $source (build $native first)" >&2; return 1; }
  cmp -s "$source" "$target" 2>/dev/null || cp "$source" "$target"
  # Readable by all as a user's image file is, whatever the source's mode (the module is
  # made in a private temporary file, a stand-in may be marked executable).
  chmod 0644 "$target"
}

status=0
while read -r unit name; do
  put "$native/machines/$unit/standin0.bin" "$name" || status=1
done <<'EOF'
victoria victoria.bin
mm4 mm4.bin
modena modena.bin
corona corona.bin
fortea cfortea.bin
parex par_ex.bin
amsterdam/standin amsterdam.bin
varlo65 varlo65c.bin
EOF

module=$(mktemp)
trap 'rm -f "$module"' EXIT
{ printf 'V65L\001'; head -c $((16384 - 5)) /dev/zero; } >"$module"
put "$module" hg440.bin || status=1
exit $status

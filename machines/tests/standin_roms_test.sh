#!/usr/bin/env bash
# scripts/standin_roms.sh fills a folder of its own from this build's stand-ins: every file
# there, the HG440 module made in a private temporary file included, is readable by all as a
# user's image file is, whatever mode its source had.
#   standin_roms_test.sh <script> <build-dir> <scratch-folder>
set -euo pipefail
script=$1 native=$2 dest=$3
rm -rf "$dest"
umask 022
bash "$script" "$native" "$dest"
status=0
for f in "$dest"/*; do
  mode=$(stat -c %a "$f")
  [ "$mode" = 644 ] || { echo "$f: mode $mode, 644 expected"; status=1; }
done
[ -f "$dest/hg440.bin" ] || { echo "no hg440.bin"; status=1; }
rm -rf "$dest"
exit $status

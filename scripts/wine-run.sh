#!/usr/bin/env bash
# Runs a Windows test binary under wine, quietly.
export WINEDEBUG=-all
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine-brisel}"
if command -v wine >/dev/null 2>&1; then exec wine "$@"; fi
exec /usr/lib/wine/wine64 "$@"

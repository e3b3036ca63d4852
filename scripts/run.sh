#!/usr/bin/env bash
# Builds the engine and starts it on standard input and output.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >&2
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRISEL_TESTS=OFF >&2
cmake --build build/release --target brisel >&2
exec build/release/ensemble/brisel

#!/usr/bin/env bash
# Builds everything four ways and runs every test: native, native with firmware images
# present, with ASan+UBSan, and for Windows x86-64 under wine, every build with warnings as
# errors; the include-layer check runs first. The images-present build takes the path of a
# user with images: its image folder (build/images-roms) is filled with the units' own test
# stand-ins under the images' file names and a HG440 module (scripts/standin_roms.sh), so
# the build checks and translates them and builds and runs the tests labelled "rom"; the
# Varlo65 C, the Forte A and the Victoria translate them with their stand-ins' descriptions
# (BRISEL_TEST_STANDIN_TRANSLATIONS), the real images' figures being beyond a stand-in. Set BRISEL_QUICK=1 to skip the tests labelled "slow". The reference test data
# is looked for in BRISEL_TESTDATA_DIR (default: ../shared/testdata beside the checkout); the
# summary names every test skipped because it was not there.
# The sanitizer build runs the quick tests: the deep cases there would only repeat, many times
# slower, what the native and Windows builds check.
# BRISEL_JOBS=N caps the parallel compile and test jobs (default: all cores).
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || exit 1
jobs=${BRISEL_JOBS:-$(nproc)}   # BRISEL_JOBS caps build and test parallelism on a shared machine
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# Paths below the checkout are hashed relative to it, so that the build folders share the cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
ctest_args=(--output-on-failure -j "$jobs")
[ "${BRISEL_QUICK:-0}" = 1 ] && ctest_args+=(-LE slow)
status=0
summary=()
testdata_dir=${BRISEL_TESTDATA_DIR:-$PWD/../shared/testdata}
common_args=(-DBRISEL_WERROR=ON "-DBRISEL_TESTDATA_DIR=$testdata_dir")

# The tests of the last ctest run in a build folder that skipped because the reference data
# was missing: GoogleTest's skip message names the data folder.
skipped_for_data() {   # build-dir
  local log="$1/Testing/Temporary/LastTest.log"
  [ -f "$log" ] || return 0
  awk -v dir="$testdata_dir" '
    /: Skipped$/ { message = ""; collecting = 1; next }
    /^\[  SKIPPED \] / { if (index(message, dir) > 0) { sub(/^\[  SKIPPED \] /, ""); sub(/, where .*$/, ""); sub(/ \(.*$/, ""); print } collecting = 0; next }
    collecting { message = message $0 "\n" }
  ' "$log" | sort -u | paste -sd, - | sed 's/,/, /g'
}

run_ctest() {   # name build-dir extra-args...
  local name=$1 dir=$2; shift 2
  local log="$dir/ctest.log"
  (cd "$dir" && ctest "${ctest_args[@]}" "$@") 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  local line; line=$(grep -E "tests passed, [0-9]+ tests? failed out of" "$log" | tail -1)
  local total passed
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
  local failed; failed=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$line")
  [ -n "$total" ] || { total=0; failed=0; rc=1; }
  passed=$((total - failed))
  summary+=("$name: $passed passed, $failed failed")
  local missing; missing=$(skipped_for_data "$dir")
  [ -n "$missing" ] && summary+=("$name: skipped for missing reference data ($testdata_dir): $missing")
  P=$((P + passed)); F=$((F + failed))
  [ "$rc" -eq 0 ] || status=1
}
P=0; F=0

build() {   # dir cmake-args...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "${launcher[@]}" "${common_args[@]}" "$@" >/dev/null || return 1
  cmake --build "$dir" -j "$jobs" || return 1
}

echo "== include-layer check"
if ! bash scripts/check_layers.sh; then status=1; F=$((F + 1)); summary+=("include layers: broken"); fi

echo "== native build"
if build build/native -DCMAKE_BUILD_TYPE=Release; then
  run_ctest native build/native
else status=1; F=$((F + 1)); summary+=("native: build failed"); fi

echo "== native build with the stand-ins as images"
if bash scripts/standin_roms.sh build/native build/images-roms &&
   build build/images -DCMAKE_BUILD_TYPE=Release "-DBRISEL_ROM_DIR=$PWD/build/images-roms" \
         -DBRISEL_TEST_STANDIN_TRANSLATIONS=ON; then
  run_ctest images build/images
else status=1; F=$((F + 1)); summary+=("images: build failed"); fi

echo "== sanitizer build"
if build build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRISEL_SANITIZE=ON \
         "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
         -DBRISEL_HOST_TOOLS_DIR="$PWD/build/native/tools"; then
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
    run_ctest sanitize build/sanitize -LE slow
else status=1; F=$((F + 1)); summary+=("sanitize: build failed"); fi

echo "== windows build (mingw-w64, tests under wine)"
export WINEDEBUG=-all WINEPREFIX="$HOME/.wine-brisel"
if build build/windows -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" \
         -DBRISEL_HOST_TOOLS_DIR="$PWD/build/native/tools"; then
  scripts/wine-run.sh cmd /c exit >/dev/null 2>&1 || true   # create the prefix once, before parallel runs
  run_ctest windows build/windows
else status=1; F=$((F + 1)); summary+=("windows: build failed"); fi

printf '%s\n' "${summary[@]}"
echo "$P passed, $F failed"
exit $status

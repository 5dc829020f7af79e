#!/usr/bin/env bash
# Sets up, builds (warnings are errors) and runs every test; then the same
# with AddressSanitizer and UBSan (clang) unless SUSHIYA_SKIP_ASAN=1; then a short
# fuzzing run unless SUSHIYA_SKIP_FUZZ=1.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
jobs=$(nproc)
run_preset() {
  local preset=$1
  shift
  echo "== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset: tests"
  ctest --preset "$preset" -j "$jobs" --timeout 900 "$@"
}
run_preset debug
if [ "${SUSHIYA_SKIP_ASAN:-0}" != "1" ]; then
  # Built with clang: its UBSan also checks float-to-integer conversions that do not
  # fit (float-cast-overflow), which gcc's does not. The runtimes and the symbolizer
  # come with libclang-rt-14-dev and llvm-14.
  bash scripts/setup-deps.sh clang libclang-rt-14-dev llvm-14
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  # The whole-level playthroughs take minutes each under the sanitizers: the debug
  # run plays all five levels; the sanitizer run plays level 1 through the autoplay.
  run_preset asan -E "Playthrough"
fi
if [ "${SUSHIYA_SKIP_FUZZ:-0}" != "1" ]; then
  # A short fuzzing run (clang, libFuzzer) over scene and template files, the loader
  # and the content checker; the long form is in docs/fuzzing.md.
  bash scripts/fuzz.sh "${SUSHIYA_FUZZ_SECONDS:-60}"
fi
[ "${SUSHIYA_SKIP_WEB:-0}" = "1" ] || bash scripts/test-web.sh  # the browser build (docs/web.md)
echo "== all tests passed"

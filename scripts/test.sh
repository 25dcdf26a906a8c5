#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; with --sanitize, the same tests on a
# build with the address and undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh "$@"
source scripts/build-dir.sh "$@"
cd "$build_dir"
if [ "${1:-}" = "--sanitize" ]; then
  # The suppressions hide only a buffer Qt's D-Bus library keeps to the end (tests/sanitizer).
  export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS="suppressions=$PWD/../tests/sanitizer/lsan.supp"
fi
ctest --output-on-failure -j "$(nproc)" --timeout 300

#!/usr/bin/env bash
# Configures Tarlo's build tree: build/ (release, tests and benchmarks included), or with
# --sanitize build-sanitize/ (address and undefined-behaviour sanitizers, assertions on, no
# benchmarks, compiled by clang where it is installed); every compiler warning is an error in both. A new tree is made for Ninja, which
# compiles the files of every library as soon as their headers are there (Make would wait for
# each library to be built before starting on the next); an existing tree keeps its generator.
# build.sh and run.sh both configure through here.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-dir.sh "$@"
if [ "${1:-}" = "--sanitize" ]; then
  # Debug keeps NDEBUG undefined, so every assert runs; -O1 keeps the tests quick; -g1 (line
  # tables, no local variables) is all the sanitizers' reports need, and compiles in two thirds
  # of the time of -g.
  options=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" -DTARLO_SANITIZE=ON -DTARLO_WERROR=ON
           -DTARLO_BUILD_BENCHMARKS=OFF)
else
  options=(-DCMAKE_BUILD_TYPE=Release -DTARLO_WERROR=ON)
fi
generator=()
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  if command -v ninja >/dev/null; then
    generator=(-G Ninja)
  fi
  # The sanitizer tree is compiled by clang, which builds it in about half the time GCC takes
  # (with the tests' precompiled headers: TARLO_TEST_PCH), and links the fuzzers; the release tree,
  # whose binaries are installed, by the system's compiler. An existing tree keeps its compiler.
  if [ "${1:-}" = "--sanitize" ] && command -v clang++ >/dev/null; then
    options+=(-DCMAKE_CXX_COMPILER=clang++)
  fi
fi
cmake "${generator[@]}" -S . -B "$build_dir" "${options[@]}"

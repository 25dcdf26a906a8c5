#!/usr/bin/env bash
# Configures and builds Tarlo into build/ (release, tests and benchmarks included), or with
# --sanitize into build-sanitize/ (address and undefined-behaviour sanitizers, assertions on,
# no benchmarks). Both builds treat every compiler warning as an error.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if [ "${1:-}" = "--sanitize" ]; then
  # Debug keeps NDEBUG undefined, so every assert runs; -O1 keeps the tests quick.
  cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
        -DTARLO_SANITIZE=ON -DTARLO_WERROR=ON -DTARLO_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build build-sanitize -j "$(nproc)"
else
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTARLO_WERROR=ON >/dev/null
  cmake --build build -j "$(nproc)"
fi

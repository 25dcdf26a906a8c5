#!/usr/bin/env bash
# Configures and builds Tarlo into build/ (release, tests and benchmarks included), or with
# --sanitize into build-sanitize/ (address and undefined-behaviour sanitizers, no benchmarks).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if [ "${1:-}" = "--sanitize" ]; then
  cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARLO_SANITIZE=ON \
        -DTARLO_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build build-sanitize -j "$(nproc)"
else
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j "$(nproc)"
fi

#!/usr/bin/env bash
# Configures (scripts/configure.sh) and builds Tarlo into build/, or with --sanitize into
# build-sanitize/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/configure.sh "$@" >/dev/null
source scripts/build-dir.sh "$@"
cmake --build "$build_dir" -j "$(nproc)"

#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tarlo in a working directory of its own.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh"
workdir="${TARLO_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/tarlo}"
mkdir -p "$workdir"
cd "$workdir"
# Until the desktop program exists, a training run makes the weights file here.
exec "$root/build/app/cli/tarlo-cli" train "$@"

#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tarlo in a working directory of its own, where its
# weights file test.dat lives. A first start trains the network there, so strokes are recognised
# at once. Arguments go to tarlo (for example -b 127.255.255.255:2010).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "tarlo: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); on a machine without one, run: xvfb-run -a bash scripts/run.sh" >&2
  exit 1
fi
workdir="${TARLO_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/tarlo}"
mkdir -p "$workdir"
cd "$workdir"
if [ ! -e test.dat ]; then
  echo "tarlo: training a first network into $workdir/test.dat" >&2
  "$root/build/app/cli/tarlo-cli" train --out test.dat >/dev/null
fi
exec "$root/build/app/tarlo" "$@"

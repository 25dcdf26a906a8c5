#!/usr/bin/env bash
# Starts Tarlo from the source tree: checks for a display, installs what is missing, builds tarlo
# and tarlo-cli into build/ (the tests' build tree, so a later test run reuses them) and runs
# `tarlo --home`, in Tarlo's own working directory as the desktop menu entry does. The build's
# output goes to build/run-build.log; only a failure shows its end. Arguments go to tarlo (for
# example -b 127.255.255.255:2010).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "tarlo: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); on a machine without one, run: xvfb-run -a bash scripts/run.sh" >&2
  exit 1
fi
bash "$root/scripts/setup.sh"
build="$root/build"
log="$build/run-build.log"
mkdir -p "$build"
if [ ! -f "$build/CMakeCache.txt" ]; then
  echo "tarlo: building tarlo and tarlo-cli into build/ (a first build takes a little while)" >&2
fi
if ! { [ -f "$build/CMakeCache.txt" ] || bash "$root/scripts/configure.sh"; } >"$log" 2>&1 ||
   ! cmake --build "$build" -j "$(nproc)" --target tarlo tarlo-cli >>"$log" 2>&1; then
  # From the first failure on (the jobs still running go on printing after it), else the end.
  first=$(grep -n -m1 -E '^FAILED: |: error: |: fatal error: |\*\*\* ' "$log" | cut -d: -f1 || true)
  echo "tarlo: the build failed; from $log:" >&2
  if [ -n "$first" ]; then tail -n "+$first" "$log" | head -n 25 >&2; else tail -n 25 "$log" >&2; fi
  exit 1
fi
exec "$build/app/tarlo" --home "$@"

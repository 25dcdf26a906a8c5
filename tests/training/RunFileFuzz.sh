#!/usr/bin/env bash
# Runs a libFuzzer target of the files Tarlo reads (gestures: the gesture set text and the
# examples read with it; network: the network file in both forms) for a few seconds, from seeds
# written here. usage: RunFileFuzz.sh FUZZER WORK_DIR gestures|network [SECONDS [TARLO_CLI]].
# Exit 77 (skipped) when the fuzzer was not built (no clang++ at configure time).
set -euo pipefail
binary="$1"
work="$2"
target="$3"
seconds="${4:-5}"
if [ ! -x "$binary" ]; then
  echo "SKIPPED: clang++ was not found at configure time, the $target file fuzzer was not built" >&2
  exit 77
fi
mkdir -p "$work/corpus"
# Seeds: a set file as a user writes one, and a self-describing network file made by tarlo-cli.
printf '# mine\ncircle\ncopy\n\xc3\xa9toile\r\nN\n' > "$work/corpus/gestures"
printf 'copy\t0,0 10,10 20,0\ncircle\t1,1 2,2\n\xc3\xa9toile\t0,0 5,9 9,0\n' > "$work/corpus/examples"
if [ "$target" = network ] && [ -n "${5:-}" ] && [ -x "$5" ]; then
  (cd "$work" && "$5" train --gestures corpus/gestures --examples corpus/examples --iterations 10 \
     --out corpus/network >/dev/null && "$5" train --iterations 10 --out corpus/headerless >/dev/null)
fi
cd "$work"
"$binary" -max_total_time="$seconds" -max_len=16384 -print_final_stats=1 corpus

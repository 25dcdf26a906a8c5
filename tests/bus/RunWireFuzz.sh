#!/usr/bin/env bash
# Runs the bus parsers' libFuzzer target for a few seconds, from seeds written here.
# usage: RunWireFuzz.sh FUZZER WORK_DIR [SECONDS]. Exit 77 (skipped) when the fuzzer was not built
# (no clang++ at configure time).
set -euo pipefail
binary="$1"
work="$2"
seconds="${3:-5}"
if [ ! -x "$binary" ]; then
  echo "SKIPPED: clang++ was not found at configure time, the bus wire fuzzer was not built" >&2
  exit 77
fi
mkdir -p "$work/corpus"
# Seeds: a handshake, messages, an announcement and a bus address as the standard agents write them.
printf '6 39949\x02IVYPROBE\n1 1\x02^Tarlo Ready$\n5 0\x02\n' > "$work/corpus/handshake"
printf '2 0\x02circle\x03\n2 1\x02\n9 1\x02\n' > "$work/corpus/messages"
printf '3 39949 1023575400:1797905605739:39949 IVYPROBE\n' > "$work/corpus/announcement"
printf '127,192.168.1:2010' > "$work/corpus/bus"
cd "$work"
"$binary" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 corpus

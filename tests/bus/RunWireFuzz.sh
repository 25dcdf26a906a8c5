#!/usr/bin/env bash
# Builds the bus parsers' libFuzzer target with clang and runs it for a few seconds.
# usage: RunWireFuzz.sh SOURCE_DIR WORK_DIR [SECONDS]. Exit 77 (skipped) when clang is missing.
set -euo pipefail
src="$1"
work="$2"
seconds="${3:-5}"
compiler="$(command -v clang++ || command -v clang++-14 || true)"
if [ -z "$compiler" ]; then
  echo "SKIPPED: clang++ is not installed, the bus wire fuzzer cannot be built" >&2
  exit 77
fi
mkdir -p "$work/corpus"
binary="$work/ivy_wire_fuzz"
"$compiler" -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I "$src" "$src/bus/IvyWire.cpp" "$src/bus/BusAddress.cpp" "$src/tests/bus/IvyWireFuzz.cpp" -o "$binary"
# Seeds: a handshake, messages, an announcement and a bus address as the standard agents write them.
printf '6 39949\x02IVYPROBE\n1 1\x02^Tarlo Ready$\n5 0\x02\n' > "$work/corpus/handshake"
printf '2 0\x02circle\x03\n2 1\x02\n9 1\x02\n' > "$work/corpus/messages"
printf '3 39949 1023575400:1797905605739:39949 IVYPROBE\n' > "$work/corpus/announcement"
printf '127,192.168.1:2010' > "$work/corpus/bus"
cd "$work"
"$binary" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 corpus

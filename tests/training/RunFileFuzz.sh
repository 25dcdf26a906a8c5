#!/usr/bin/env bash
# Builds a libFuzzer target of the files Tarlo reads (gestures: the gesture set text and the
# examples read with it; network: the network file in both forms) with clang and runs it for a
# few seconds. usage: RunFileFuzz.sh SOURCE_DIR WORK_DIR gestures|network [SECONDS].
# Exit 77 (skipped) when clang is missing.
set -euo pipefail
src="$1"
work="$2"
target="$3"
seconds="${4:-5}"
compiler="$(command -v clang++ || command -v clang++-14 || true)"
if [ -z "$compiler" ]; then
  echo "SKIPPED: clang++ is not installed, the $target file fuzzer cannot be built" >&2
  exit 77
fi
mkdir -p "$work/corpus"
binary="$work/${target}_fuzz"
case "$target" in
  gestures) entry="$src/tests/training/GestureSetFuzz.cpp" ;;
  network) entry="$src/tests/training/NetworkFileFuzz.cpp" ;;
  *) echo "unknown target $target" >&2; exit 2 ;;
esac
# The Qt-free core: every source of gesture/, fileio/, stroke/, net/ and training/.
sources=()
for dir in gesture fileio stroke net training; do
  sources+=("$src/$dir"/*.cpp)
done
"$compiler" -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I "$src" "${sources[@]}" "$entry" -lz -o "$binary"
# Seeds: a set file as a user writes one, and a self-describing network file made by tarlo-cli.
printf '# mine\ncircle\ncopy\n\xc3\xa9toile\r\nN\n' > "$work/corpus/gestures"
printf 'copy\t0,0 10,10 20,0\ncircle\t1,1 2,2\n\xc3\xa9toile\t0,0 5,9 9,0\n' > "$work/corpus/examples"
if [ "$target" = network ] && [ -n "${5:-}" ] && [ -x "$5" ]; then
  (cd "$work" && "$5" train --gestures corpus/gestures --examples corpus/examples --iterations 10 \
     --out corpus/network >/dev/null && "$5" train --iterations 10 --out corpus/headerless >/dev/null)
fi
cd "$work"
"$binary" -max_total_time="$seconds" -max_len=16384 -print_final_stats=1 corpus

#!/usr/bin/env bash
# Builds the image decoder fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time from a corpus of small valid files.
#   tests/fuzz/run.sh [seconds per target]      (default 60; FUZZ_BUILD_DIR sets the build folder)
# Exits non-zero when a target fails to build or finds a crash; the crashing input is kept in the
# build folder.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
seconds="${1:-60}"
out="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
mkdir -p "$out"
cxx="${CXX_FUZZ:-clang++}"
flags=(-std=c++17 -O1 -g -I"$root")
decoders=("$root"/platform/pixmap.cpp "$root"/platform/image_png.cpp "$root"/platform/image_jpeg.cpp
          "$root"/platform/image_bmp.cpp "$root"/platform/image_tga.cpp)

"$cxx" "${flags[@]}" "$root/tests/fuzz/make_seeds.cpp" "${decoders[@]}" -lpng -ljpeg -o "$out/make_seeds"
"$out/make_seeds" "$out/seeds"

status=0
for name in png jpeg bmp tga; do
  "$cxx" "${flags[@]}" -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    "$root/tests/fuzz/fuzz_$name.cpp" "${decoders[@]}" -lpng -ljpeg -o "$out/fuzz_$name"
  corpus="$out/corpus_$name"
  mkdir -p "$corpus"
  echo "== fuzz_$name: ${seconds}s"
  start=$(date +%s)
  if (cd "$out" && "./fuzz_$name" "$corpus" "$out/seeds/$name" -max_total_time="$seconds" \
        -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 >"$out/fuzz_$name.log" 2>&1); then
    echo "fuzz_$name: clean for $(( $(date +%s) - start ))s, $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/fuzz_$name.log" | grep -o '[0-9]*$') runs"
  else
    echo "fuzz_$name: FAILED, see $out/fuzz_$name.log"
    tail -30 "$out/fuzz_$name.log"
    status=1
  fi
done
exit $status

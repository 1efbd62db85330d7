#!/usr/bin/env bash
# Builds the model reader fuzz targets (tests/fuzz/models: B3D and 3DS) with clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs each for a bounded time from a
# corpus seeded with small B3D models and the 3DS test files.
#   tests/fuzz/run_models.sh [seconds per target]   (default 60; FUZZ_BUILD_DIR sets the folder)
# Exits non-zero when a target fails to build or finds a fault; the input is kept in the
# build folder.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
seconds="${1:-60}"
out="${FUZZ_BUILD_DIR:-$root/build-fuzz}/models"
mkdir -p "$out"

cmake -S "$root/tests/fuzz/models" -B "$out" -DCMAKE_C_COMPILER="${CC_FUZZ:-clang}" \
  -DCMAKE_CXX_COMPILER="${CXX_FUZZ:-clang++}" -DCMAKE_BUILD_TYPE=None >"$out/cmake.log"
cmake --build "$out" --target make_model_seeds fuzz_b3d fuzz_3ds -j"${FUZZ_JOBS:-2}" >"$out/build.log"
"$out/make_model_seeds" "$out/seeds"

status=0
for name in b3d 3ds; do
  corpus="$out/corpus_$name"
  work="$out/work_$name"  # the 3DS target writes its input file here
  mkdir -p "$corpus" "$work"
  echo "== fuzz_$name: ${seconds}s"
  start=$(date +%s)
  # Standard output is closed for the targets: the 3DS reader prints diagnostic lines.
  if (cd "$work" && "$out/fuzz_$name" "$corpus" "$out/seeds/$name" -max_total_time="$seconds" \
        -timeout=10 -rss_limit_mb=2048 -close_fd_mask=1 -print_final_stats=1 \
        >"$out/fuzz_$name.log" 2>&1); then
    echo "fuzz_$name: clean for $(( $(date +%s) - start ))s, $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/fuzz_$name.log" | grep -o '[0-9]*$') runs"
  else
    echo "fuzz_$name: FAILED, see $out/fuzz_$name.log"
    tail -40 "$out/fuzz_$name.log"
    status=1
  fi
done
exit $status

#!/usr/bin/env bash
# Builds the fuzz targets with clang (STAY_ABOARD_FUZZ=ON) and runs each for a bounded time from
# its kept corpus, tests/fuzz/corpus/<name>.
#   tests/fuzz/run.sh [seconds per target] [target ...]
# Seconds default to 60; targets (fuzz_png or png) default to all. Environment:
#   FUZZ_BUILD_DIR  build folder (default build-fuzz at the top of the tree)
#   FUZZ_JOBS       parallel build jobs (default: the number of cores)
#   FUZZ_GROW=1     merge the inputs a run found into the kept corpus (-merge=1 keeps only those
#                   that add coverage); otherwise the tree is left as it was
# Exits non-zero when the build fails or a target fails; the failing input is copied to
# <build folder>/crashes/.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
seconds="${1:-60}"
shift $(( $# > 0 ? 1 : 0 ))
out="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
corpora="$root/tests/fuzz/corpus"

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=($(ls "$corpora"))
names=()
for target in "${targets[@]}"; do
  name="${target#fuzz_}"
  if [ ! -d "$corpora/$name" ]; then
    echo "unknown fuzz target $target (known: $(ls "$corpora" | tr '\n' ' '))" >&2
    exit 2
  fi
  names+=("$name")
done

# Runs a command with its output in a log; on failure shows the log's tail and stops.
logged() {
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    echo "failed: $*" >&2
    tail -40 "$log" >&2
    exit 1
  fi
}

mkdir -p "$out"
out="$(cd "$out" && pwd)"  # the targets run from scratch folders inside it
logged "$out/configure.log" cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_C_COMPILER="${CC_FUZZ:-clang}" -DCMAKE_CXX_COMPILER="${CXX_FUZZ:-clang++}" \
  -DSTAY_ABOARD_FUZZ=ON -DSTAY_ABOARD_GAME=OFF -DSTAY_ABOARD_TESTS=OFF -DSTAY_ABOARD_BENCH=OFF \
  -DSTAY_ABOARD_EXAMPLES=OFF
logged "$out/build.log" cmake --build "$out" -j"${FUZZ_JOBS:-$(nproc)}" \
  --target "${names[@]/#/fuzz_}"

export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
status=0
for name in "${names[@]}"; do
  fuzzer="$out/tests/fuzz/fuzz_$name"
  log="$out/fuzz_$name.log"
  # Scratch folder: the run's working directory, where libFuzzer writes what it finds (new
  # inputs into new/, failing ones as crash-*, timeout-*, oom-* or leak-*).
  work="$out/work/$name"
  rm -rf "$work"
  mkdir -p "$work/new"
  # Memory: the readers of outside files keep within their load budgets (docs/conventions.md),
  # so the image and model targets run with limits that a crafted file asking for gigabytes
  # (a PNG chunk, a glTF image or key timeline, an OBJ texture strip) breaks at once.
  case "$name" in
    png | gltf | obj) memory=(-rss_limit_mb=1024 -malloc_limit_mb=256) ;;
    *) memory=(-rss_limit_mb=2048) ;;
  esac
  options=(-timeout=10 "${memory[@]}" -print_final_stats=1 -artifact_prefix="$work/")
  [ -f "$root/tests/fuzz/$name.dict" ] && options+=(-dict="$root/tests/fuzz/$name.dict")
  # The model readers print progress on standard output and warnings through the debug log on
  # standard error: tens of megabytes a minute. libFuzzer's and the sanitizers' reports stay.
  case "$name" in b3d | 3ds) options+=(-close_fd_mask=3) ;; esac

  start=$(date +%s)
  if (cd "$work" && "$fuzzer" "${options[@]}" -max_total_time="$seconds" new "$corpora/$name") \
       >"$log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
    cov=$(grep -o 'DONE *cov: [0-9]* ft: [0-9]*' "$log" | sed 's/DONE *//' || true)
    echo "fuzz_$name: clean for $(( $(date +%s) - start ))s, $runs runs (${cov:-no coverage figure})"
    if [ "${FUZZ_GROW:-0}" = 1 ]; then
      (cd "$work" && logged "$out/merge_$name.log" "$fuzzer" "${options[@]}" -merge=1 \
        "$corpora/$name" new)
      echo "fuzz_$name: kept corpus now $(ls "$corpora/$name" | wc -l) files"
    fi
  else
    status=1
    echo "fuzz_$name: FAILED, log in $log"
    tail -40 "$log"
    mkdir -p "$out/crashes"
    for input in "$work"/crash-* "$work"/timeout-* "$work"/oom-* "$work"/leak-*; do
      [ -e "$input" ] || continue
      cp "$input" "$out/crashes/fuzz_${name}-$(basename "$input")"
      echo "fuzz_$name: failing input kept as $out/crashes/fuzz_${name}-$(basename "$input")"
    done
  fi
done
exit $status

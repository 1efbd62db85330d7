#!/usr/bin/env bash
# Builds the sound loader's fuzz target with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs it for a bounded time from small valid Ogg Vorbis seeds.
#   tests/fuzz/run_ogg.sh [seconds]      (default 60; FUZZ_BUILD_DIR sets the build folder)
# Exits non-zero when the target fails to build or finds a crash.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
seconds="${1:-60}"
out="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
mkdir -p "$out/corpus_ogg"
cxx="${CXX_FUZZ:-clang++}"
flags=(-std=c++17 -O1 -g -I"$root" $(pkg-config --cflags sdl2))
libs=($(pkg-config --libs sdl2 vorbisfile vorbisenc vorbis ogg))
sources=("$root/tests/fuzz/fuzz_ogg.cpp" "$root/platform/audio_mixer.cpp" "$root/platform/files.cpp"
         "$root/platform/log.cpp")

"$cxx" "${flags[@]}" -DOGG_SEED_MAKER "${sources[@]}" "${libs[@]}" -o "$out/make_ogg_seeds"
"$out/make_ogg_seeds" "$out/seeds/ogg"
"$cxx" "${flags[@]}" -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  "${sources[@]}" "${libs[@]}" -o "$out/fuzz_ogg"
echo "== fuzz_ogg: ${seconds}s"
if (cd "$out" && ./fuzz_ogg corpus_ogg seeds/ogg -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 >fuzz_ogg.log 2>&1); then
  echo "fuzz_ogg: clean, $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/fuzz_ogg.log" | grep -o '[0-9]*$') runs"
else
  echo "fuzz_ogg: FAILED, see $out/fuzz_ogg.log"
  tail -30 "$out/fuzz_ogg.log"
  exit 1
fi

#!/usr/bin/env bash
# Builds the game (Release), generates its assets and runs it from the asset folder.
# Without a display (no DISPLAY), it runs a scripted demo under a virtual X server and writes
# screenshots instead, and says where they are.
#   ./play.sh [game options]          Stay Aboard!
#   ./play.sh --yard [yard options]   the example game of examples/yard
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)

scripts/deps.sh

if [ "${1:-}" = "--yard" ]; then
  shift
  cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release \
    -DSTAY_ABOARD_TESTS=OFF -DSTAY_ABOARD_BENCH=OFF -DSTAY_ABOARD_EXAMPLES=ON >/dev/null
  cmake --build build-release --target yard -j"$(nproc)"
  YARD="$ROOT/build-release/examples/yard/yard"
  if [ -n "${DISPLAY:-}" ]; then
    exec "$YARD" "$@"
  fi
  SHOTS="$ROOT/build-release/screenshots"
  mkdir -p "$SHOTS"
  echo "No display: running the yard's scripted demo under Xvfb."
  SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1024x768x24" \
    "$YARD" --unpaced --frames 400 --replay "$ROOT/examples/yard/yard.replay" \
    --screenshot-at 100,365 --screenshot-dir "$SHOTS" >/dev/null 2>&1
  echo "Screenshots in $SHOTS: frame_00100.png (walking), frame_00365.png (pointing at a crate)"
  exit 0
fi

cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release \
  -DSTAY_ABOARD_TESTS=OFF -DSTAY_ABOARD_BENCH=OFF >/dev/null
cmake --build build-release --target stay_aboard -j"$(nproc)"

GAME="$ROOT/build-release/game/stay_aboard"
cd "$ROOT/build-release/assets"

if [ -n "${DISPLAY:-}" ]; then
  exec "$GAME" "$@"
fi

SHOTS="$ROOT/build-release/screenshots"
mkdir -p "$SHOTS"
echo "No display: running the scripted demo under Xvfb."
SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1024x768x24" \
  "$GAME" --unpaced --seed 7 --frames 1480 --replay "$ROOT/tests/e2e/win.replay" \
  --screenshot-at 20,400,1000,1410,1460 --screenshot-dir "$SHOTS" >/dev/null
echo "Screenshots in $SHOTS:"
echo "  frame_00020.png  the title screen"
echo "  frame_00400.png  in play, leaving the start pad"
echo "  frame_01000.png  in play, across the planet from the start, the cheese's beam in view"
echo "  frame_01410.png  in play, next to the cheese"
echo "  frame_01460.png  the won screen"

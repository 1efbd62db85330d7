#!/usr/bin/env bash
# Builds the engine, the game, its tools, the examples and the tests as 64-bit Windows programs
# into build-windows/ (Debian's mingw-w64; the libraries cross-built from Debian's source
# packages), and with --test runs them under wine on a virtual X server.
#   scripts/build_windows.sh [--test] [--pack]
# --test  every test suite under wine (ctest), then the packed game against the Linux game: the
#         win replay must win at the same frame, the screenshots match pixel for pixel. The
#         comparison of the render backends' frames is left to the Linux run: wine's OpenGL has
#         no accumulation buffer, so the fixed-function backend skips the antialiasing scene the
#         shader ones draw.
# --pack  packs the game into dist/stay_aboard-windows and dist/stay_aboard-windows.zip
# Environment:
#   DESKTOP_BUILD  the Linux build --test compares with (default build; configured and its game
#                  built when missing)
#   JOBS           parallel jobs (default 2)
# Installs the cross tools and wine when missing (scripts/deps.sh --windows), cross-builds the
# libraries once into ~/.cache/stay-aboard-windows (scripts/windows_deps.sh) and compiles through
# ccache (its cache in ~/.cache/stay-aboard-windows/ccache), so later builds, in any clone,
# compile little.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
run_test=0 pack=0
for arg in "$@"; do
  case $arg in
    --test) run_test=1 ;;
    --pack) pack=1 ;;
    *) echo "usage: $0 [--test] [--pack]" >&2; exit 2 ;;
  esac
done
build=build-windows
desktop=${DESKTOP_BUILD:-build}
export JOBS=${JOBS:-2}
start=$SECONDS

scripts/deps.sh --windows
deps=$(scripts/windows_deps.sh)
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/stay-aboard-windows/ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}  # paths relative to the clone: other clones hit
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/WindowsToolchain.cmake" \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DSTAY_ABOARD_WINDOWS_DEPS="$deps" -DCMAKE_BUILD_TYPE=Release -DSTAY_ABOARD_BENCH=OFF >/dev/null
if ! cmake --build "$build" -j"$JOBS"; then
  echo "The Windows build failed (mingw-w64, see the errors above). Code that builds on Linux" \
    "may still not build there: docs/windows.md says what to watch for." >&2
  exit 1
fi
echo "windows build: $root/$build ($((SECONDS - start)) s)"

if [ "$pack" = 1 ] || [ "$run_test" = 1 ]; then
  scripts/pack.sh --archive --game windows "$root/dist/stay_aboard-windows"
fi

if [ "$run_test" = 1 ]; then
  if [ ! -x "$desktop/game/stay_aboard" ]; then
    [ -f "$desktop/CMakeCache.txt" ] || cmake -S . -B "$desktop" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$desktop" -j"$JOBS" --target stay_aboard assets
  fi
  export SDL_AUDIODRIVER=dummy STAY_ABOARD_NO_MESSAGE_BOX=1
  # One wine server for the whole run. The suites that draw do so on Mesa's software OpenGL
  # through wine's, as the Linux ones do without it. A test spends much of its start waiting on
  # the wine server, so twice as many run at once as there are jobs (on two cores: 113 s
  # against 152 s).
  xvfb-run -a -s "-screen 0 1024x768x24" \
    scripts/wine_run.sh --prefix "$root/$build/wine" --session bash -c '
      ctest --test-dir "$1" --output-on-failure -j"$((JOBS * 2))" -E "^render_backends\.compare$" &&
      python3 scripts/windows_test.py --game "$2/stay_aboard.exe" \
        --desktop-game "$3/game/stay_aboard" --assets "$3/assets" --out "$1/windows_test"
    ' - "$build" "$root/dist/stay_aboard-windows" "$desktop"
  echo "windows tests passed ($((SECONDS - start)) s in all)"
fi

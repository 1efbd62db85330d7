#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Tests that open a window run
# under a virtual X server (xvfb-run), so no screen is needed.
set -euo pipefail
cd "$(dirname "$0")"
JOBS=${JOBS:-$(nproc)}

scripts/deps.sh --test

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$JOBS"

export SDL_AUDIODRIVER=dummy
# Without a session bus, libdbus (loaded by SDL) autolaunches through X11 and leaks; no bus at all.
export DBUS_SESSION_BUS_ADDRESS=disabled:
export STAY_ABOARD_NO_MESSAGE_BOX=1
xvfb-run -a -s "-screen 0 1024x768x24" ctest --test-dir build --output-on-failure -j"$JOBS"

# The web build (Debian's emscripten) and its browser test in headless Chromium (docs/web.md),
# with this desktop build's generated assets and game as the reference, and the render tests'
# scenes on the page on WebGL 2 and 1.
if [ "${SKIP_WEB:-0}" != "1" ]; then
  DESKTOP_BUILD=build JOBS="$JOBS" scripts/build_web.sh --test --render-tests
fi

# The Windows build (Debian's mingw-w64) with every suite under wine, and the packed game against
# this desktop build's (docs/windows.md).
if [ "${SKIP_WINDOWS:-0}" != "1" ]; then
  DESKTOP_BUILD=build JOBS="$JOBS" scripts/build_windows.sh --test
fi

# The suites that handle outside input or own memory, once more with AddressSanitizer,
# LeakSanitizer and UndefinedBehaviorSanitizer (lightly optimised). The other suites run only
# above, to keep the whole run within its time budget. Suites that draw run without the leak
# checker, whose tracer can crash alongside the software renderer's threads on a busy machine.
PLAIN="core mesh collision_core collision model image world load_memory sound web_font"
DRAWING="texture model_gl animation game_flow churn terrain"
if [ "${SKIP_SANITIZERS:-0}" != "1" ]; then
  cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O1 -g" \
    -DSTAY_ABOARD_SANITIZE=ON -DSTAY_ABOARD_BENCH=OFF -DSTAY_ABOARD_EXAMPLES=OFF
  targets=()
  for suite in $PLAIN $DRAWING; do targets+=("test_$suite"); done
  cmake --build build-sanitize -j"$JOBS" --target "${targets[@]}"
  labels() { echo "^($(echo "$@" | tr ' ' '|'))\$"; }
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions="$(pwd)/tests/lsan.supp" \
    xvfb-run -a -s "-screen 0 1024x768x24" ctest --test-dir build-sanitize --output-on-failure -j"$JOBS" -L "$(labels $PLAIN)"
  ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s "-screen 0 1024x768x24" \
    ctest --test-dir build-sanitize --output-on-failure -j"$JOBS" -L "$(labels $DRAWING)"
fi

# Every fuzz target for about ten seconds from its kept corpus (tests/fuzz/README.md).
if [ "${SKIP_FUZZ:-0}" != "1" ] && command -v clang++ >/dev/null; then
  FUZZ_JOBS="$JOBS" tests/fuzz/run.sh 10
fi
echo "All tests passed."

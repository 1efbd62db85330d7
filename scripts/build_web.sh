#!/usr/bin/env bash
# Builds the web version of the game and the examples into build-web/site and, with --serve,
# serves it on http://127.0.0.1:PORT/ (index.html: the game; examples.html: the examples).
#   scripts/build_web.sh [--serve] [--port N] [--test] [--render-tests]
# --test also runs the browser test (web/browser_test.py) against the desktop game, with the
# examples and a program built against the web install of the engine.
# --render-tests also builds the render tests for the browser and runs them on the page, on WebGL 2
# and on WebGL 1; every scene must pass as on the desktop.
# Environment:
#   DESKTOP_BUILD  a desktop build folder whose generators make the game's and the yard's assets
#                  (default build-webdesk; made here, Release, if it has no assets yet)
#   WEB_BUILD      the web build folder (default build-web)
# Installs Debian's emscripten, libstb-dev and ccache (and chromium for --test) when missing;
# compiles through ccache
# (cache in ~/.cache/stay-aboard-web/ccache, outside the clone, so a fresh clone reuses it).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
serve=0 port=8080 run_test=0 render_tests=0
while [ $# -gt 0 ]; do
  case $1 in
    --serve) serve=1 ;;
    --port) port=$2; shift ;;
    --test) run_test=1 ;;
    --render-tests) render_tests=1 ;;
    *) echo "usage: $0 [--serve] [--port N] [--test] [--render-tests]" >&2; exit 2 ;;
  esac
  shift
done
desktop=${DESKTOP_BUILD:-build-webdesk}
web=${WEB_BUILD:-build-web}
jobs=${JOBS:-2}

if [ "$run_test" = 1 ] || [ "$render_tests" = 1 ]; then
  scripts/deps.sh --web --test
else
  scripts/deps.sh --web
fi
# Debian's emscripten runs on the system node, which does not look in Debian's module folder.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# 1. The assets, made by the desktop generators.
if [ ! -f "$desktop/assets/testextrudedplanet.b3d" ] || [ ! -f "$desktop/examples/yard/data/yard.b3d" ] ||
   [ ! -f "$desktop/island_data/island_height.png" ]; then
  [ -f "$desktop/CMakeCache.txt" ] || cmake -S . -B "$desktop" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$desktop" -j"$jobs" --target assets yard_data island_data
fi
if [ "$run_test" = 1 ] && [ ! -x "$desktop/game/stay_aboard" ]; then
  cmake --build "$desktop" -j"$jobs" --target stay_aboard
fi

# 2. The web build.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/stay-aboard-web/ccache}
  # emcc is a script: hash its version text rather than its file, and accept its temporary
  # folders and the force-included header's timestamp.
  export CCACHE_COMPILERCHECK=${CCACHE_COMPILERCHECK:-"%compiler% --version"}
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-include_file_mtime,include_file_ctime,time_macros}
  # Paths relative to the clone, so that another clone (CI) hits the same entries.
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# Warnings are errors here as in the desktop build (a web install of the engine that others
# build with their own compiler only reports them).
emcmake cmake -S web -B "$web" "${launcher[@]}" -DSTAY_ABOARD_WERROR=ON \
  -DSTAY_ABOARD_WEB_ASSETS="$root/$desktop/assets" \
  -DSTAY_ABOARD_WEB_YARD_DATA="$root/$desktop/examples/yard/data" \
  -DSTAY_ABOARD_WEB_ISLAND_DATA="$root/$desktop/island_data" \
  -DSTAY_ABOARD_WEB_RENDER_TESTS=$([ "$render_tests" = 1 ] && echo ON || echo OFF) >/dev/null
targets=(stay_aboard spinning_cube animated_model gltf_viewer yard island)
[ "$render_tests" = 1 ] && targets+=(render_tests)
cmake --build "$web" -j"$jobs" --target "${targets[@]}"
echo "web build: $root/$web/site"
du -ch "$web"/site/stay_aboard.{js,wasm,data} | tail -1 | sed 's/total/the game'"'"'s download (js, wasm, data)/'

# 3. The browser test, and serving. The test also opens a program of one's own, built from an
# empty folder against the web install of the engine (tests/package/run_web_package_test.sh).
if [ "$run_test" = 1 ]; then
  JOBS="$jobs" tests/package/run_web_package_test.sh "$web" "$web/consumer_page"
  python3 web/browser_test.py --site "$web/site" --desktop-game "$desktop/game/stay_aboard" \
    --assets "$desktop/assets" --out "$web/browser_test" --examples \
    --consumer-page "$web/consumer_page"
fi
if [ "$render_tests" = 1 ]; then
  python3 web/browser_test.py --render-tests --site "$web/site" --out "$web/render_tests"
fi
if [ "$serve" = 1 ]; then
  echo "open http://127.0.0.1:$port/ (the game) or http://127.0.0.1:$port/examples.html"
  exec python3 web/serve.py "$web/site" --port "$port"
fi

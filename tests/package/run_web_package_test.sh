#!/usr/bin/env bash
# "Your own game in a browser" (docs/web.md), from an empty folder: installs the web build of
# the engine into a temporary prefix, makes a new project folder holding the web consumer's
# CMakeLists.txt, main.cpp and data/ (with a font of its own), builds it with emcmake against the
# prefix alone, and leaves the page folder where the browser test opens it.
#
#   run_web_package_test.sh WEB_BUILD_DIR PAGE_OUT_DIR
set -euo pipefail
web_build=$1
page_out=$2
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$web_build" --prefix "$work/prefix" > "$work/install.log"
for needed in lib/cmake/StayAboard/Web.cmake lib/cmake/StayAboard/WebPage.cmake \
    lib/cmake/StayAboard/web/run.js lib/cmake/StayAboard/web/page.html lib/libengine.a; do
  [ -f "$work/prefix/$needed" ] || { echo "the web install has no $needed" >&2; exit 1; }
done

game="$work/mygame"
mkdir -p "$game/data"
cp "$here/web_consumer/CMakeLists.txt" "$here/web_consumer/main.cpp" "$game/"
cp "$here/web_consumer/data/box.obj" "$game/data/"
cp /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf "$game/data/font.ttf"

launcher=()
if command -v ccache >/dev/null && [ -n "${CCACHE_DIR:-}" ]; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# As a user builds a page to give away: Release, and without the NODE_PATH that build_web.sh sets
# for emscripten's optimiser (the package must see to it).
env -u NODE_PATH emcmake cmake -S "$game" -B "$game/build" "${launcher[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DStayAboard_DIR="$work/prefix/lib/cmake/StayAboard" > "$work/configure.log"
env -u NODE_PATH cmake --build "$game/build" -j"${JOBS:-2}" > "$work/build.log" ||
  { tail -30 "$work/build.log"; exit 1; }
for file in index.html run.js mygame.js mygame.wasm mygame.data; do
  [ -f "$game/build/mygame_web/$file" ] || { echo "the page folder has no $file" >&2; exit 1; }
done
rm -rf "$page_out"
mkdir -p "$(dirname "$page_out")"
cp -r "$game/build/mygame_web" "$page_out"
echo "web consumer page: $page_out ($(du -sh "$page_out" | cut -f1))"

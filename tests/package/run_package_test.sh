#!/usr/bin/env bash
# Installs the engine from a build folder into a temporary prefix, builds the consumer project
# against that prefix with find_package(StayAboard) alone, and runs it for a few frames.
#
#   run_package_test.sh BUILD_DIR CONSUMER_SOURCE_DIR [CMAKE]
set -euo pipefail
build=$1
consumer=$2
cmake=${3:-cmake}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cmake" --install "$build" --prefix "$work/prefix" > "$work/install.log"
# The public headers only: not the platform's internal browser side.
if [ -e "$work/prefix/include/stay_aboard/platform/web" ]; then
  echo "the install holds the internal headers of platform/web" >&2
  exit 1
fi
test -f "$work/prefix/include/stay_aboard/platform/platform.h"
# Nothing of the build or source tree may be needed: the package must find everything in the
# prefix (and the system), so the package registry is not consulted either.
"$cmake" -S "$consumer" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
if ! grep -q "^StayAboard_DIR:PATH=$work/prefix/" "$work/build/CMakeCache.txt"; then
  echo "the package was not taken from the install prefix:" >&2
  grep "^StayAboard_DIR" "$work/build/CMakeCache.txt" >&2
  exit 1
fi
"$cmake" --build "$work/build" -j2
"$work/build/app" --frames 3 | tee "$work/release.out"
grep -qx "entity checks: off" "$work/release.out"

# The freed-entity checks come with the program's Debug build (or its STAY_ABOARD_CHECKED
# option), from the same installed library: a freed entity then stops the program with a message
# instead of reading freed memory.
expect_stop() {  # program argument message
  local status=0
  "$1" "$2" > "$work/stop.out" 2> "$work/stop.err" || status=$?
  if [ "$status" != 1 ] || ! grep -qx "entity checks: on" "$work/stop.out" ||
     ! grep -qx "$3" "$work/stop.err"; then
    echo "$1 $2: expected status 1 and \"$3\", got status $status:" >&2
    cat "$work/stop.out" "$work/stop.err" >&2
    exit 1
  fi
}
export STAY_ABOARD_NO_MESSAGE_BOX=1
for variant in "debug -DCMAKE_BUILD_TYPE=Debug" \
    "option -DCMAKE_BUILD_TYPE=Release -DSTAY_ABOARD_CHECKED=ON"; do
  set -- $variant
  "$cmake" -S "$consumer" -B "$work/$1" "${@:2}" -DCMAKE_PREFIX_PATH="$work/prefix" \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF > /dev/null
  "$cmake" --build "$work/$1" -j2 > /dev/null
  expect_stop "$work/$1/app" --use-freed "EntityX: entity was freed"
  expect_stop "$work/$1/app" --free-twice "FreeEntity: entity was freed"
done
echo "package test passed"

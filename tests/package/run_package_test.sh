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
"$work/build/app" --frames 3
echo "package test passed"

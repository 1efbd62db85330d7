#!/usr/bin/env bash
# Installs the Debian packages the project needs, when any is missing. Needs root for apt-get;
# otherwise it only says what is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-ttf-dev fonts-dejavu-core
  libglew-dev libglu1-mesa-dev libgl1-mesa-dev libgl1-mesa-dri
  libpng-dev libjpeg-dev libogg-dev libvorbis-dev
  libtinygltf-dev libtinyobjloader-dev nlohmann-json3-dev
  libgtest-dev libbenchmark-dev
  xvfb xauth
)
# The web build (--web): the WebAssembly toolchain, header-only decoders, a compiler cache.
WEB_PACKAGES=(emscripten libstb-dev ccache)
# The Windows build (--windows): mingw-w64 in its posix thread variant, zlib for it, GoogleTest's
# sources, what fetches and builds the other libraries from Debian's source packages (dpkg-dev,
# ninja), a compiler cache, wine to run the programs, zip for packing.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev
  googletest dpkg-dev ninja-build ccache wine wine64 zip)
for arg in "$@"; do
  case $arg in
    # Extra tools used by the test run: an independent reader for the asset files, clang for
    # fuzzing (libclang-rt-dev holds its sanitizer and libFuzzer runtimes, only recommended by
    # clang), the web build and a browser for its test.
    --test) PACKAGES+=(assimp-utils clang libclang-rt-dev "${WEB_PACKAGES[@]}" chromium
      "${WINDOWS_PACKAGES[@]}" patchelf) ;;
    --web) PACKAGES+=("${WEB_PACKAGES[@]}") ;;
    --windows) PACKAGES+=("${WINDOWS_PACKAGES[@]}") ;;
    # Packing a Linux program (scripts/pack.sh): it is made to look for its libraries beside it.
    --pack) PACKAGES+=(patchelf zip) ;;
    *) echo "usage: $0 [--test] [--web] [--windows] [--pack]" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

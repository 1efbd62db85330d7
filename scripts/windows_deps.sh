#!/usr/bin/env bash
# Cross-builds the libraries the Windows build links, as DLLs, from Debian's source packages:
# SDL2, SDL2_ttf with HarfBuzz and FreeType, libpng, libjpeg-turbo, libogg, libvorbis and GLEW
# (zlib comes built, as libz-mingw-w64-dev): the same libraries as the Linux build, so text is
# laid out and images are decoded the same. They go to a cache outside the clone,
#   ~/.cache/stay-aboard-windows/deps-KEY/   (bin: the DLLs, lib: import libraries, include)
# where KEY is made of the source packages' versions, the compiler's version and this script, so
# a second run builds nothing and a new version of any of them builds the set again. Prints the
# folder on standard output; progress goes to standard error.
#   scripts/windows_deps.sh
# Needs the Windows cross tools (scripts/deps.sh --windows) and, to fetch sources, deb-src lines
# for the machine's suites: added here when missing (as root).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${STAY_ABOARD_WINDOWS_CACHE:-$HOME/.cache/stay-aboard-windows}
jobs=${JOBS:-2}
# In build order: each needs only those before it.
SOURCES=(libogg libvorbis libpng1.6 libjpeg-turbo freetype harfbuzz libsdl2 libsdl2-ttf glew)
say() { echo "windows_deps: $*" >&2; }

# The newest version of a source package that apt knows, or nothing.
source_version() {
  apt-cache showsrc --only-source "$1" 2>/dev/null | awk '/^Version:/ { print $2 }' | sort -V | tail -1
}

# Source packages need deb-src lines: the same suites as the deb lines, in a file of our own.
if [ -z "$(source_version libogg)" ]; then
  if [ "$(id -u)" -ne 0 ]; then
    say "apt has no source packages (deb-src lines); as root, run this script again, or add"
    say "deb-src lines for your suites to /etc/apt/sources.list.d/ and run apt-get update"
    exit 1
  fi
  lists=/etc/apt/sources.list.d/stay-aboard-deb-src
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] && [ "$f" != "$lists.sources" ] && sed 's/^Types: deb$/Types: deb-src/' "$f"
  done >"$lists.sources"
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
    sed -n 's/^deb /deb-src /p' >"$lists.list" || true
  src="$lists.sources and $lists.list"
  say "added deb-src lines ($src); updating the package lists"
  apt-get update -qq
  if [ -z "$(source_version libogg)" ]; then
    say "apt still finds no source packages after adding $src"
    exit 1
  fi
fi

compiler=x86_64-w64-mingw32-gcc-posix
versions=$(
  echo "compiler $($compiler -dumpfullversion)"
  for p in "${SOURCES[@]}"; do echo "$p $(source_version "$p")"; done
)
key=$( (echo "$versions"; cat "$0" "$root/cmake/WindowsToolchain.cmake") | sha256sum | cut -c1-16)
prefix=$cache/deps-$key
if [ -f "$prefix/versions.txt" ]; then
  echo "$prefix"
  exit 0
fi

say "cross-building the Windows libraries into $prefix (a minute or two)"
mkdir -p "$cache"
work=$(mktemp -d "$cache/work.XXXXXX")
trap 'rm -rf "$work"' EXIT
staging=$work/prefix
common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/WindowsToolchain.cmake"
  -DSTAY_ABOARD_WINDOWS_DEPS="$staging" -DCMAKE_INSTALL_PREFIX="$staging"
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DBUILD_TESTING=OFF)

# Unpacks the source package (with Debian's patches applied) and prints its folder.
fetch() {
  local version
  version=$(source_version "$1")
  (cd "$work" && apt-get source -qq "$1=$version" >"$work/$1.fetch.log" 2>&1) || {
    say "cannot fetch the source package $1 $version:"; cat "$work/$1.fetch.log" >&2; exit 1; }
  # The folder is the upstream version without the epoch and the Debian revision.
  local upstream=${version#*:}
  upstream=${upstream%-*}
  echo "$work/$(cd "$work" && ls -d "$1-$upstream"*/ | head -1)"
}

# Configures, builds and installs one CMake project into the staging prefix.
build() {
  local name=$1 dir=$2
  shift 2
  local start=$SECONDS
  if ! { cmake -S "$dir" -B "$work/build-$name" "${common[@]}" "$@" &&
         cmake --build "$work/build-$name" -j"$jobs" &&
         cmake --install "$work/build-$name"; } >"$work/$name.log" 2>&1; then
    say "building $name failed; the end of its log:"
    tail -40 "$work/$name.log" >&2
    exit 1
  fi
  say "$name: $((SECONDS - start)) s"
}

dir=$(fetch libogg)
# The .def files name the DLL "ogg"/"vorbis" while CMake builds libogg.dll: programs linked
# against the import library would then look for a DLL that does not exist.
sed -i '/^LIBRARY/d' "$dir"/win32/ogg.def
build libogg "$dir" -DINSTALL_DOCS=OFF

dir=$(fetch libvorbis)
sed -i '/^LIBRARY/d' "$dir"/win32/*.def
build libvorbis "$dir"

dir=$(fetch libpng1.6)
build libpng "$dir" -DPNG_STATIC=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF

dir=$(fetch libjpeg-turbo)
# The C code paths: no assembler needed, and the same decoded pixels as the SIMD ones.
build libjpeg "$dir" -DWITH_SIMD=OFF -DENABLE_STATIC=OFF -DWITH_TURBOJPEG=OFF

dir=$(fetch freetype)
build freetype "$dir" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON \
  -DFT_DISABLE_PNG=ON

dir=$(fetch harfbuzz)
# Kerning and shaping for SDL2_ttf, as Debian's SDL2_ttf has them.
build harfbuzz "$dir" -DHB_HAVE_FREETYPE=ON -DHB_BUILD_SUBSET=OFF

dir=$(fetch libsdl2)
build sdl2 "$dir" -DSDL_STATIC=OFF -DSDL_TEST=OFF

dir=$(fetch libsdl2-ttf)
build sdl2_ttf "$dir" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON -DSDL2TTF_SAMPLES=OFF

dir=$(fetch glew)
build glew "$dir/build/cmake" -DBUILD_UTILS=OFF

echo "$versions" >"$staging/versions.txt"
# The pkg-config and CMake files name the folder they were installed to: name the final one.
grep -rlI -F "$staging" "$staging" | while read -r f; do sed -i "s|$staging|$prefix|g" "$f"; done
# Another run may have finished the same set meanwhile; either copy will do.
mv -T "$staging" "$prefix" 2>/dev/null || true
say "done: $prefix"
echo "$prefix"

#!/usr/bin/env bash
# Packs a finished program into a folder a player unpacks and runs with nothing else installed:
# the program, the libraries it needs that a plain system lacks, the default font, and the data
# files it reads from its own folder.
#   scripts/pack.sh [--archive] PROGRAM DEST [DATA_DIR...]
#   scripts/pack.sh [--archive] --game windows|linux|web [DEST]
# PROGRAM is one of:
#   NAME.exe   a program of the Windows build (scripts/build_windows.sh): DEST gets it with its
#              DLLs (the cross-built libraries and the compiler's run-time)
#   NAME       a Linux program: DEST gets it, and DEST/lib the shared libraries it needs beyond
#              the C library, OpenGL and the desktop's window, sound and font services; the
#              program looks there first, so the folder runs from any place
#   NAME.js    a program of the web build (scripts/build_web.sh): DEST gets NAME.js, .wasm and
#              .data (which already hold its files) and the page that starts it, index.html
# The files of each DATA_DIR go beside the program (a program that reads its data from the
# current folder finds them there: see platform::UseDataBesideProgram).
# --archive also writes DEST.zip (Windows, web) or DEST.tar.gz (Linux) beside DEST.
# --game packs the game from its usual build into dist/stay_aboard-KIND (or DEST): windows from
# build-windows, linux from build (./test.sh) or build-release (./play.sh), web from build-web.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage() {
  sed -n '4,5p' "$0" | sed 's/^# *//' >&2
  exit 2
}
say() { echo "pack: $*" >&2; }

archive=0
if [ "${1:-}" = "--archive" ]; then
  archive=1
  shift
fi
if [ "${1:-}" = "--game" ]; then
  [ $# -ge 2 ] || usage
  kind=$2
  dest=${3:-$root/dist/stay_aboard-$kind}
  case $kind in
    windows) set -- "$root/build-windows/game/stay_aboard.exe" "$dest" "$root/build-windows/assets" ;;
    linux)
      build=$root/build
      [ -x "$build/game/stay_aboard" ] || build=$root/build-release
      set -- "$build/game/stay_aboard" "$dest" "$build/assets" ;;
    web) set -- "$root/build-web/site/stay_aboard.js" "$dest" ;;
    *) usage ;;
  esac
fi
[ $# -ge 2 ] || usage
program=$1 dest=$2
shift 2
if [ ! -f "$program" ]; then
  say "$program does not exist: build it first (README.md, \"Giving your game to others\")"
  exit 1
fi
for data in "$@"; do
  [ -d "$data" ] || { say "$data is not a folder"; exit 1; }
done
"$root/scripts/deps.sh" --pack
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
name=$(basename "$program")
# DEST is emptied first: only a new folder or an earlier pack of the same program.
if [ -e "$dest" ] && [ ! -e "$dest/$name" ]; then
  say "$dest exists and is not a pack of $name: name a new folder"
  exit 1
fi
rm -rf "$dest"
mkdir -p "$dest"

# The CMake cache of the build a program belongs to: the first folder up from it that has one.
build_cache() {
  local dir
  dir=$(cd "$(dirname "$1")" && pwd)
  while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
  echo "$dir/CMakeCache.txt"
}

# Windows: every DLL the program imports, and theirs, found in the cross-built libraries or
# the compiler's run-time folders; a DLL found in none of them is Windows' own.
pack_windows() {
  local cache deps objdump=x86_64-w64-mingw32-objdump
  cache=$(build_cache "$program")
  deps=$(sed -n 's/^STAY_ABOARD_WINDOWS_DEPS:[A-Z]*=//p' "$cache" 2>/dev/null || true)
  if [ -z "$deps" ]; then
    say "$program is not in a Windows build folder (none above it names STAY_ABOARD_WINDOWS_DEPS)"
    exit 1
  fi
  local dirs=("$deps/bin"
    "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")"
    "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")")
  cp "$program" "$dest/"
  local queue=("$program") file dll found
  while [ ${#queue[@]} -gt 0 ]; do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    for dll in $($objdump -p "$file" | awk '/DLL Name:/ { print $3 }'); do
      [ -n "$(find "$dest" -maxdepth 1 -iname "$dll" -print -quit)" ] && continue
      found=$(find "${dirs[@]}" -maxdepth 1 -iname "$dll" -print -quit 2>/dev/null || true)
      [ -z "$found" ] && continue
      cp "$found" "$dest/"
      queue+=("$found")
    done
  done
  # Symbols are for debugging, not for players (the C++ run-time DLL drops from 23 MB to 2).
  x86_64-w64-mingw32-strip --strip-unneeded "$dest"/*.exe "$dest"/*.dll
}

# Linux: the libraries a plain desktop system has (the C library, OpenGL, X11 and Wayland, sound
# servers, D-Bus, GLib, zlib) stay the system's; every other library is copied, and so are the
# ones it needs, and the program looks in lib/ first.
is_system_library() {
  case $1 in
    linux-vdso.so* | ld-linux*.so* | libc.so* | libm.so* | libdl.so* | libpthread.so* | librt.so* | \
      libresolv.so* | libGL.so* | libGLX.so* | libGLdispatch.so* | libOpenGL.so* | libEGL.so* | \
      libX*.so* | libxcb*.so* | libwayland-*.so* | libdrm.so* | libgbm.so* | libxkbcommon.so* | \
      libdecor-*.so* | libasound.so* | libpulse*.so* | libdbus-1.so* | libsystemd.so* | \
      libglib-2.0.so* | libz.so*) return 0 ;;
  esac
  return 1
}
pack_linux() {
  command -v patchelf >/dev/null || { say "needs patchelf (apt-get install patchelf)"; exit 1; }
  declare -A where=()
  local line lib path file
  while read -r line; do
    lib=${line%% *}
    path=$(echo "$line" | sed -n 's/.*=> \(\/[^ ]*\) .*/\1/p')
    [ -n "$path" ] && where[$lib]=$path
  done < <(ldd "$program")
  mkdir -p "$dest/lib"
  cp "$program" "$dest/"
  local queue=("$program")
  while [ ${#queue[@]} -gt 0 ]; do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    for lib in $(objdump -p "$file" | awk '/NEEDED/ { print $2 }'); do
      is_system_library "$lib" && continue
      [ -e "$dest/lib/$lib" ] && continue
      path=${where[$lib]:-}
      [ -n "$path" ] || { say "$name needs $lib, which ldd did not find"; exit 1; }
      cp -L "$path" "$dest/lib/$lib"
      queue+=("$path")
    done
  done
  # DT_RPATH rather than RUNPATH: it also serves the copied libraries' own needs.
  patchelf --force-rpath --set-rpath '$ORIGIN/lib' "$dest/$name"
  strip --strip-unneeded "$dest/$name" "$dest"/lib/*
}

pack_web() {
  local base=${name%.js} site
  site=$(dirname "$program")
  cp "$site/$base.js" "$site/$base.wasm" "$dest/"
  [ -f "$site/$base.data" ] && cp "$site/$base.data" "$dest/"
  cp "$site/run.js" "$dest/"
  # The game's page, starting this program, without the link to the examples' page.
  sed -e "s/data-program=\"stay_aboard\"/data-program=\"$base\"/" \
    -e 's| *<a href="examples.html">[^<]*</a>||' "$site/index.html" >"$dest/index.html"
}

case $name in
  *.exe) pack_windows ;;
  *.js) pack_web ;;
  *)
    if ! head -c 4 "$program" | grep -q ELF; then
      say "$program is neither a Windows (.exe), a Linux nor a web (.js) program"
      exit 1
    fi
    pack_linux ;;
esac
if [ "${name##*.}" != js ]; then
  cp "$font" "$dest/"
  for data in "$@"; do cp -r "$data"/. "$dest/"; done
fi

size=$(du -sk "$dest" | cut -f1)
say "$dest: $(find "$dest" -type f | wc -l) files, $((size / 1024)).$((size % 1024 * 10 / 1024)) MiB"
if [ "$archive" = 1 ]; then
  parent=$(cd "$(dirname "$dest")" && pwd)
  base=$(basename "$dest")
  if [ "$name" != "${name%.exe}" ] || [ "$name" != "${name%.js}" ]; then
    rm -f "$parent/$base.zip"
    (cd "$parent" && zip -qr -9 "$base.zip" "$base")
    say "$parent/$base.zip: $(du -k "$parent/$base.zip" | cut -f1) KiB"
  else
    (cd "$parent" && tar -czf "$base.tar.gz" "$base")
    say "$parent/$base.tar.gz: $(du -k "$parent/$base.tar.gz" | cut -f1) KiB"
  fi
fi

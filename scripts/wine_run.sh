#!/usr/bin/env bash
# Runs a Windows program under wine: the Windows build's asset generators at build time and its
# tests under ctest (CMake's cross-compiling emulator), and a packed game.
#   scripts/wine_run.sh [--prefix DIR] [--deps DIR] PROGRAM.exe [ARGUMENTS...]
#   scripts/wine_run.sh [--prefix DIR] [--deps DIR] --session COMMAND [ARGUMENTS...]
# --prefix  the wine prefix (wine's C: drive and settings), made on first use; default
#           $WINEPREFIX, else ~/.cache/stay-aboard-windows/wine. Give each build its own: a
#           session's end stops every wine program of its prefix.
# --deps    the cross-built libraries (scripts/windows_deps.sh): the program finds their DLLs and
#           the compiler's run-time DLLs there; a packed program needs none.
# --session runs COMMAND (for example ctest) with one wine server kept running for all the wine
#           programs it starts, which saves a second or more on each of them.
set -euo pipefail
deps=""
while [ $# -gt 0 ]; do
  case $1 in
    --prefix) export WINEPREFIX=$2; shift 2 ;;
    --deps) deps=$2; shift 2 ;;
    *) break ;;
  esac
done
export WINEPREFIX=${WINEPREFIX:-$HOME/.cache/stay-aboard-windows/wine}
mkdir -p "$(dirname "$WINEPREFIX")"
if [ -n "$deps" ]; then
  runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
  winpthread=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")
  export WINEPATH="Z:${deps//\//\\}\\bin;Z:${runtime//\//\\};Z:${winpthread//\//\\}"
fi
export WINEDEBUG=${WINEDEBUG:--all}
# No downloads of wine's .NET and browser engines (there is no network), no desktop menus.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml,winemenubuilder.exe="}

# A new prefix is made by one program at a time: the build runs its asset generators in
# parallel, and two wine programs making the same prefix at once trip over each other's server.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      wineboot --init </dev/null >/dev/null 2>&1 || true
      wineserver -w || true
    fi
  ) 9>"$WINEPREFIX.lock"
fi

if [ "${1:-}" = "--session" ]; then
  shift
  wineserver -p
  # Wine's helper processes start with its first program, and its desktop process with its
  # first program that opens a window; each keeps that program's output open until the session
  # ends, so ctest would wait for it. Started here, with no output to hold.
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  if [ -n "${DISPLAY:-}" ]; then
    wine explorer.exe /desktop </dev/null >/dev/null 2>&1 &
    sleep 1  # up before the first window asks for it
  fi
  status=0
  "$@" || status=$?
  wineserver -k || true
  exit "$status"
fi
exec wine "$@"

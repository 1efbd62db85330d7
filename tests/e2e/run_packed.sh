#!/usr/bin/env bash
# Packs the game with scripts/pack.sh and plays the fall replay with the packed copy, started from
# an empty folder: it must find its libraries, its font and its assets beside itself.
#   run_packed.sh GAME ASSET_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
game=$1 assets=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/../../scripts/pack.sh" "$game" "$work/packed" "$assets"
mkdir "$work/elsewhere"
"$here/run_replay.sh" "$work/packed/$(basename "$game")" "$work/elsewhere" "$here/fall.replay" 400 \
  "state 0 -> 1 at frame 30" "state 1 -> 2 at frame 192, time 00:02"

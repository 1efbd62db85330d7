#!/usr/bin/env bash
# Runs the game on a replay, unpaced, from the asset folder, and checks that it exits with
# status 0 and that its debug log shows the expected state changes, in order.
#   run_replay.sh GAME ASSET_DIR REPLAY FRAMES [--plain] [--escape-at N] EXPECTED...
# --plain runs the game without its additions.
# With --escape-at N the replay gets an extra line that holds Escape from frame N on, and the
# game must end right after that frame. STAY_ABOARD_EMULATOR, when set, is the command that runs
# GAME (wine for the Windows build).
set -euo pipefail
game=$1 assets=$2 replay=$3 frames=$4
shift 4
escape_at="" plain=()
if [ "${1:-}" = "--plain" ]; then
  plain=(--plain)
  shift
fi
if [ "${1:-}" = "--escape-at" ]; then
  escape_at=$2
  shift 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$replay" "$work/run.replay"
if [ -n "$escape_at" ]; then
  # Replay lines hold until the next one, so the escape line goes after every earlier line.
  awk -v f="$escape_at" '/^[0-9]/ && $1 >= f { next } { print }' "$replay" > "$work/run.replay"
  echo "$escape_at escape" >> "$work/run.replay"
fi

cd "$assets"
read -ra runner <<<"${STAY_ABOARD_EMULATOR:-}"
status=0
SDL_AUDIODRIVER=dummy STAY_ABOARD_NO_MESSAGE_BOX=1 "${runner[@]}" "$game" --unpaced --seed 7 \
  --replay "$work/run.replay" --frames "$frames" "${plain[@]}" >"$work/stdout" 2>"$work/log" || status=$?
if [ "$status" -ne 0 ]; then
  echo "the game exited with status $status"; cat "$work/log"; exit 1
fi

log=$(grep '^game: ' "$work/log" || true)
echo "$log"
remaining=$log
for expected in "$@"; do
  # Each expected line must appear after the previous one.
  line=$(printf '%s\n' "$remaining" | grep -n -F -- "$expected" | head -1 | cut -d: -f1 || true)
  if [ -z "$line" ]; then
    echo "missing (in order): $expected"; exit 1
  fi
  remaining=$(printf '%s\n' "$remaining" | tail -n +"$((line + 1))")
done
if [ -n "$escape_at" ] && ! grep -q -F "game: ended after frame $escape_at" "$work/log"; then
  echo "Escape at frame $escape_at did not end the game after that frame"; exit 1
fi

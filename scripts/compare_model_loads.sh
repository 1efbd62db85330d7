#!/usr/bin/env bash
# Loads every real model at hand with this tree's engine and with another commit's, textures
# included, and compares what the two made (tools/model_check): a change to the loaders, their
# limits or their budgets must not lose a surface, a texture or a key that a user's model had.
#
#   scripts/compare_model_loads.sh COMMIT [MODEL_FOLDER...]
#
# Folders read: tests/data, the model files of the Debian packages assimp-testmodels and
# minetest-data (fetched with apt-get download and unpacked under ~/.cache/stay-aboard-models),
# and any folder given. COMMIT is built in a worktree there too, with this tree's model_check if
# it has none of its own. Needs xvfb-run (textures need a window). Exits 1 when any record
# differs; the full comparison is in ~/.cache/stay-aboard-models/compare.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ]; then
  sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
commit=$1
shift
root=$(pwd)
cache=~/.cache/stay-aboard-models
jobs=${JOBS:-8}
mkdir -p "$cache"

for package in assimp-testmodels minetest-data; do
  if [ ! -d "$cache/$package" ]; then
    (cd "$cache" && apt-get download "$package" && dpkg -x "$package"_*.deb "$package")
  fi
done
folders=(tests/data "$cache/assimp-testmodels/usr/share/assimp/models"
         "$cache/minetest-data/usr/share/games/minetest" "$@")

tree="$cache/tree-$(git rev-parse --short "$commit")"
if [ ! -d "$tree" ]; then
  git worktree add --detach "$tree" "$commit"
fi
if [ ! -f "$tree/tools/model_check/main.cpp" ]; then
  cp -r tools/model_check "$tree/tools/"
  echo 'add_subdirectory(model_check)' >> "$tree/tools/CMakeLists.txt"
fi
for source in "$tree" "$root"; do
  cmake -S "$source" -B "$source/build" -DCMAKE_BUILD_TYPE=Release > /dev/null
  cmake --build "$source/build" -j"$jobs" --target model_check > /dev/null
done

export SDL_AUDIODRIVER=dummy STAY_ABOARD_NO_MESSAGE_BOX=1 DBUS_SESSION_BUS_ADDRESS=disabled:
absolute=()
for f in "${folders[@]}"; do absolute+=("$(cd "$f" && pwd)"); done
for side in old new; do
  source=$([ $side = old ] && echo "$tree" || echo "$root")
  xvfb-run -a "$source/build/tools/model_check/model_check" --textures "${absolute[@]}" \
    > "$cache/$side.txt" 2> "$cache/$side.log"
done
status=0
"$root/build/tools/model_check/model_check" --compare "$cache/old.txt" "$cache/new.txt" \
  > "$cache/compare.txt" || status=$?
sed -n "/^records:/,\$p" "$cache/compare.txt"
exit $status

#!/usr/bin/env bash
# Builds the game and starts it: in a window when there is a display, otherwise the headless demo,
# which plays the title screen through to the level map and names the folder of its screenshots.
# Extra arguments go to the zelvora program, e.g.
#   bash scripts/play.sh --frame 1080x1920
#   bash scripts/play.sh --headless --script my-play.txt
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
zelvora_install_deps

cmake --preset release >/dev/null
# The stand-in asset pack too, when this build makes one: without it the game has no pictures.
targets=(zelvora)
if grep -q '^ZELVORA_ASSET_PACK:BOOL=ON' build/release/CMakeCache.txt; then targets+=(asset_pack); fi
cmake --build --preset release --target "${targets[@]}"
exec ./build/release/zelvora "$@"

#!/usr/bin/env bash
# Builds the game and starts it. Until the desktop window exists this is the headless run of the
# launch sequence, which prints the game's event log (one JSON object a line).
# Extra arguments go to the zelvora program, e.g. scripts/play.sh --seconds 30
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
zelvora_install_deps

cmake --preset release >/dev/null
cmake --build --preset release --target zelvora
exec ./build/release/zelvora --headless "$@"

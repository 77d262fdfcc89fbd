#!/usr/bin/env bash
# Builds and runs every test. Usage: scripts/test.sh [dev|ci|asan|tsan|fuzz]   (default: dev)
# fuzz builds the libFuzzer targets (clang) and runs each for a minute (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
preset="${1:-dev}"
zelvora_install_deps "$preset"

cmake --preset "$preset"
cmake --build --preset "$preset"
if [ "$preset" = fuzz ]; then
    exec bash scripts/fuzz.sh
fi
ctest --preset "$preset" --parallel "$(nproc)"

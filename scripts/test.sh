#!/usr/bin/env bash
# Builds and runs every test. Usage: scripts/test.sh [dev|ci|asan|tsan|fuzz|arm64]   (default: dev)
# fuzz builds the libFuzzer targets (clang) and runs each for a minute (scripts/fuzz.sh).
# arm64: cross-compiled for aarch64 and run under qemu-aarch64, then the renderer's tests once more
# with the NEON paths compiled out (the arm64-nosimd preset).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

preset="${1:-dev}"
zelvora_install_deps "$preset"

run_preset() {
    cmake --preset "$1"
    cmake --build --preset "$1"
    ctest --preset "$1" --parallel "$(nproc)"
}

if [ "$preset" = fuzz ]; then
    cmake --preset fuzz
    cmake --build --preset fuzz
    exec bash scripts/fuzz.sh
fi
run_preset "$preset"
if [ "$preset" = arm64 ]; then
    run_preset arm64-nosimd
    echo "arm64 suite: ${SECONDS} s"
fi

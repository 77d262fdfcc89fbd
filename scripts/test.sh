#!/usr/bin/env bash
# Builds and runs every test. Usage: scripts/test.sh [dev|ci|asan|tsan]   (default: dev)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
zelvora_install_deps

preset="${1:-dev}"
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset" --parallel "$(nproc)"

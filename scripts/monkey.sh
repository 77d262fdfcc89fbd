#!/usr/bin/env bash
# Long seeded random play, one seed after another, for as long as asked: a crash, a sanitizer report
# or a screen that cannot be left stops it with the seed and the last inputs (replayable with
# `zelvora --headless --script FILE`). Usage: scripts/monkey.sh [PRESET] [MINUTES_OF_WALL_TIME]
# (default: asan for 60 minutes). Each seed plays 30 game minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-asan}"
minutes="${2:-60}"
source scripts/deps.sh
zelvora_install_deps
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target zelvora
end=$(( $(date +%s) + minutes * 60 ))
seed=1000
while [ "$(date +%s)" -lt "$end" ]; do
    seed=$((seed + 1))
    store="$(mktemp)"
    if ! "build/$preset/zelvora" --headless --monkey "$seed" --minutes 30 --store "$store" --log /dev/null 2>"monkey-$seed.txt"; then
        rm -f "$store"
        echo "monkey: seed $seed failed; its report is monkey-$seed.txt"
        exit 1
    fi
    rm -f "$store" "monkey-$seed.txt"
    echo "monkey: seed $seed played 30 game minutes"
done
echo "monkey: every seed up to $seed passed"

#!/usr/bin/env bash
# The stand-in pictures keep clear of what the game lays over them: the spot-the-difference counter
# reads "found / 6", the failed popup's face sits above its buttons with the shade over the whole
# screen (the panel's squeeze included), and the supermarket's sign hangs below the panel's
# unfolded row of buttons.
# Usage: pack_layout_shots_test.sh ZELVORA   (exit 77: skipped)
set -uo pipefail
zelvora="$1"
here="$(cd "$(dirname "$0")" && pwd)"

dir="$(mktemp -d "${TMPDIR:-/tmp}/zelvora-pack-layout-XXXXXX")"
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

if ! command -v python3 >/dev/null || [ ! -d "$(dirname "$zelvora")/assets/pack" ]; then
    echo "skipped: no asset pack or no python3"
    exit 77
fi

run() {  # run SCRIPT STORE
    "$zelvora" --headless --script "$1" --store "$2" --shots "$dir/shots" >"$dir/out.jsonl" 2>"$dir/err.txt"
    local status=$?
    if grep -q '"screenshots need the renderer"' "$dir/out.jsonl"; then
        echo "skipped: no renderer in this build"
        exit 77
    fi
    [ "$status" -eq 0 ] || fail "$1 exited with $status: $(cat "$dir/err.txt")"
}

# Spot the difference from the mini-game menu, left alone until its time runs out.
{
    printf 'wait 1\ntap 66 843\nwait 1.5\ntap 699 561\nwait 1\ntap 699 561\nwait 1\ntap 384 556\nwait 2.5\n'
    printf 'expect scene spot_the_difference\nwait 5\nshot counter.png\nwait 100\nshot failed.png\n'
} >"$dir/spot.txt"
run "$dir/spot.txt" "$dir/store-spot.txt"
# Pixels from the top left. The slash between the two numbers the game writes at (577, 978).
python3 "$here/png_check.py" "$dir/shots/counter.png" --pixel 577 45 135 43 23 || fail "counter.png: no slash"
# The face in the popup's upper half, above the menu and replay buttons (their tops at 512): the
# plate shows between the two buttons.
python3 "$here/png_check.py" "$dir/shots/failed.png" --pixel 384 446 255 217 76 --pixel 386 540 233 108 108 ||
    fail "failed.png: the face"
python3 - "$here" "$dir/shots/failed.png" <<'PY' || fail "failed.png: the shade leaves a band"
import sys
sys.path.insert(0, sys.argv[1])
from png_check import read_png
w, h, ch, rows = read_png(sys.argv[2])
for y in (4, 40, h - 40, h - 4):
    p = rows[y][384 * ch:384 * ch + 3]
    if max(p) > 80:
        sys.exit(f"row {y} is not shaded: {tuple(p)}")
PY

# The supermarket, story level 1, with the panel unfolded along the top.
printf 'zel-store 1\nFirst\ttrue\nLevel_1_open\ttrue\n' >"$dir/store-shop.txt"
{
    printf 'wait 1.5\ntap 663 512\nwait 1.5\ntap 707 979\nwait 9.2\ntap 384 512\nwait 2.5\ntap 707 979\nwait 2\n'
    printf 'expect scene Sorting_SuperMarket\nwait 8\ntap 61 968\nwait 1\nshot shop.png\n'
} >"$dir/shop.txt"
run "$dir/shop.txt" "$dir/store-shop.txt"
# The sign's plate below the row; the wall between two of the row's buttons.
python3 "$here/png_check.py" "$dir/shots/shop.png" --pixel 230 153 40 150 80 --pixel 231 60 232 249 233 ||
    fail "shop.png: the sign"
echo "pack layout shots test passed"

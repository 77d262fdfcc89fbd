#!/usr/bin/env bash
# The stand-in gift parts wrap into one gift: a child picks the third box, a ribbon, the heart
# sticker, a paper and a bow on story level 8, and the picture shows the box under its paper, the
# ribbon down its front, the bow on the ribbon's knot and the sticker beside it.
# Usage: gift_shot_test.sh ZELVORA   (exit 77: skipped)
set -uo pipefail
zelvora="$1"
here="$(cd "$(dirname "$0")" && pwd)"

dir="$(mktemp -d "${TMPDIR:-/tmp}/zelvora-gift-shot-XXXXXX")"
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

if ! command -v python3 >/dev/null || [ ! -d "$(dirname "$zelvora")/assets/pack" ]; then
    echo "skipped: no asset pack or no python3"
    exit 77
fi

# Every story level unlocked, as after a whole story.
{
    printf 'zel-store 1\nFirst\ttrue\n'
    for k in 1 2 3 4 5 6 7 8; do printf 'Level_%d_open\ttrue\n' "$k"; done
} >"$dir/store.txt"

{
    # The title screen, the introduction skipped, the ad loading screen, the level map.
    printf 'wait 1.5\ntap 663 512\nwait 1.5\ntap 707 979\nwait 9.2\n'
    # Seven pages on to the gift level, into it, its video skipped.
    for _ in 1 2 3 4 5 6 7; do printf 'tap 721 512\nwait 1\n'; done
    printf 'tap 384 512\nwait 2.5\ntap 707 979\nwait 2\nexpect scene GiftView\n'
    # Tools along the top at x = 125 + 129 t; thumbnails right to left at 647, 521, 395, 269, 143.
    printf 'tap 125 950\nwait 0.3\ntap 395 55\nwait 1.5\nshot box.png\n'   # box 3
    printf 'tap 254 950\nwait 0.3\ntap 269 55\nwait 0.3\n'                 # ribbon 4
    printf 'tap 383 950\nwait 0.3\ntap 521 55\nwait 0.3\n'                 # sticker 2, the heart
    printf 'tap 512 950\nwait 0.3\ntap 269 75\nwait 0.3\n'                 # paper 4
    printf 'tap 641 950\nwait 0.3\ntap 143 55\nwait 1.5\nshot gift.png\n'  # bow 5
} >"$dir/play.txt"

"$zelvora" --headless --script "$dir/play.txt" --store "$dir/store.txt" --shots "$dir/shots" \
    >"$dir/out.jsonl" 2>"$dir/err.txt"
status=$?
if grep -q '"screenshots need the renderer"' "$dir/out.jsonl"; then
    echo "skipped: no renderer in this build"
    exit 77
fi
[ "$status" -eq 0 ] || fail "the script exited with $status: $(cat "$dir/err.txt")"

# Pixels from the top left. The box alone is green where its paper will be.
python3 "$here/png_check.py" "$dir/shots/box.png" --pixel 260 764 85 173 124 || fail "box.png"
# The paper over the box; the ribbon down the front; the bow's middle on the knot; the heart.
python3 "$here/png_check.py" "$dir/shots/gift.png" \
    --pixel 260 764 202 39 48 \
    --pixel 422 764 120 80 40 \
    --pixel 422 602 126 174 240 \
    --pixel 346 613 250 170 20 || fail "gift.png"
echo "gift shot test passed"

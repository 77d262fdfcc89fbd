#!/usr/bin/env bash
# The makeup level as a child sees it, with the stand-in pack: the bare face (brown eyes, natural
# lips, no nose ring), then blue eyes, red lips and a gold nose ring after three taps on the strip.
# Usage: makeup_shots_test.sh ZELVORA   (exit 77: skipped)
set -uo pipefail
zelvora="$1"
here="$(cd "$(dirname "$0")" && pwd)"
[ -d "$(dirname "$zelvora")/assets/pack" ] && command -v python3 >/dev/null || { echo "skipped: no asset pack"; exit 77; }

dir="$(mktemp -d "${TMPDIR:-/tmp}/zelvora-makeup-shots-XXXXXX")"
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

printf 'zel-store 1\nFirst\ttrue\nLevel_1_open\ttrue\nLevel_2_open\ttrue\nLevel_3_open\ttrue\nLevel_4_open\ttrue\n' >"$dir/store.txt"
{
    # The title, the introduction, the level map flipped to level 4, its video skipped.
    printf 'wait 1.5\ntap 663 512\nwait 2\ntap 707 979\nwait 8\n'
    printf 'tap 721 512\nwait 1\ntap 721 512\nwait 1\ntap 721 512\nwait 1\ntap 384 512\nwait 2\ntap 707 979\nwait 5\n'
    printf 'expect scene MackUpView\nshot bare.png\n'
    printf 'tap 200 85\nwait 0.3\n'                       # the second eyeballs, blue
    for _ in 1 2 3 4 5 6 7 8; do printf 'drag 680 30 80 30 1\n'; done
    printf 'drag 680 30 224 30 1\ntap 384 100\nwait 0.3\n'  # the first lipstick, red
    for _ in 1 2 3 4 5 6 7 8 9 10 11 12; do printf 'drag 680 30 80 30 1\n'; done
    printf 'drag 680 30 322 30 1\ntap 384 100\nwait 1.8\n'  # the first nose ring
    printf 'expect global EyeBall 2\nexpect global Lips 1\nexpect global Nath 1\nshot chosen.png\n'
} >"$dir/play.txt"
"$zelvora" --headless --script "$dir/play.txt" --store "$dir/store.txt" --shots "$dir/shots" >"$dir/out.jsonl" 2>"$dir/err.txt"
status=$?
if grep -q '"screenshots need the renderer"' "$dir/out.jsonl"; then
    echo "skipped: no renderer in this build"
    exit 77
fi
[ "$status" -eq 0 ] || fail "the script exited with $status: $(cat "$dir/err.txt")"

# Device pixels from the top left (the frame is the design size): the right iris beside its
# pupil, the middle of the lower lip, the bottom of the nose ring's rim.
python3 "$here/png_check.py" "$dir/shots/bare.png" --size 768x1024 \
    --pixel 516 446 125 89 62 --pixel 404 606 214 128 128 --pixel 458 535 244 204 170 || fail "bare.png"
python3 "$here/png_check.py" "$dir/shots/chosen.png" --size 768x1024 \
    --pixel 516 446 71 128 207 --pixel 404 606 230 40 90 --pixel 458 535 225 180 60 || fail "chosen.png"
echo "makeup shots test passed"

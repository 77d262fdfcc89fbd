#!/usr/bin/env bash
# The firecrackers as a child sees them, from the level map: the bomb before and at its bang, the
# scene scrolled into the sky above after the rocket with the panel still in view, and the
# buttons back after the reset. Pixels read from the top left of a 768 x 1024 frame.
# Usage: crackers_shots_test.sh ZELVORA   (exit 77: skipped)
set -uo pipefail
zelvora="$1"
here="$(cd "$(dirname "$0")" && pwd)"
pack="$(dirname "$zelvora")/assets/pack"
if [ ! -f "$pack/Bomb.json" ] || ! command -v python3 >/dev/null; then
    echo "skipped: no stand-in pack or no python3"
    exit 77
fi

dir="$(mktemp -d "${TMPDIR:-/tmp}/zelvora-crackers-shots-XXXXXX")"
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

{
    printf 'zel-store 1\nFirst\ttrue\n'
    for k in 1 2 3 4 5 6 7; do printf 'Level_%d_open\ttrue\n' "$k"; done
} >"$dir/store.txt"

cat >"$dir/play.txt" <<'SCRIPT'
# Title, the introduction skipped, the ad loading screen, the map flipped to level 7, its video skipped.
wait 1.5
tap 663 512
wait 2.5
tap 707 979
wait 9
expect scene Level_Screen
wait 1.2
tap 721 512
wait 1
tap 721 512
wait 1
tap 721 512
wait 1
tap 721 512
wait 1
tap 721 512
wait 1
tap 721 512
wait 1
tap 384 512
wait 2.5
tap 707 979
wait 3
expect scene Crackers_View
# The bomb: picked, the sparkler lit at the lamp, touched to the fuse; the bang 1 s later.
tap 55 277
wait 3.5
shot bomb_ready.png
drag 600 500 140 107 0.5
wait 0.7
drag 140 107 450 101 0.5
wait 1.05
shot bomb_bang.png
wait 3
# The rocket, shot when the scene has scrolled up after it, and after its reset.
tap 713 154
wait 3.5
drag 600 500 140 107 0.5
wait 0.7
drag 140 107 452 156 0.5
wait 3.7
shot rocket_high.png
wait 2
shot after.png
SCRIPT

"$zelvora" --headless --script "$dir/play.txt" --store "$dir/store.txt" --shots "$dir/shots" >"$dir/out.jsonl" 2>"$dir/err.txt"
status=$?
if grep -q '"screenshots need the renderer"' "$dir/out.jsonl"; then
    echo "skipped: no renderer in this build"
    exit 77
fi
[ "$status" -eq 0 ] || fail "the script exited with $status: $(cat "$dir/err.txt")"

check() { python3 "$here/png_check.py" "$dir/shots/$1" --size 768x1024 "${@:2}" || fail "$1"; }
# The unlit bomb stands where it will go off; the buttons have left the screen's edges.
check bomb_ready.png --pixel 390 645 85 85 107 --pixel 55 747 89 69 59
# Its bang: a white-hot core in a ring of colours.
check bomb_bang.png --pixel 390 635 255 255 255 --pixel 390 600 255 214 115
# The flipped sky fills the top, the rocket's body shows in it, and the panel's button is in view.
check rocket_high.png --pixel 384 100 24 20 65 --pixel 392 300 78 147 253 --pixel 61 40 166 166 166
# After the reset the buttons are home again.
check after.png --pixel 55 747 30 30 40 --pixel 713 870 40 120 220
echo "crackers shots test passed"

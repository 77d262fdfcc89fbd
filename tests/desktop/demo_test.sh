#!/usr/bin/env bash
# No display: zelvora without options plays its demo headless and leaves real pictures.
# Usage: demo_test.sh ZELVORA   (exit 77: skipped)
set -uo pipefail
zelvora="$1"
here="$(cd "$(dirname "$0")" && pwd)"

dir="$(mktemp -d "${TMPDIR:-/tmp}/zelvora-demo-test-XXXXXX")"
trap 'rm -rf "$dir"' EXIT

env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DATA_HOME HOME="$dir/home" "$zelvora" --shots "$dir/shots" >"$dir/out.jsonl" 2>"$dir/err.txt"
status=$?
cat "$dir/err.txt"
if [ "$status" -ne 0 ]; then
    echo "FAILED: the demo exited with status $status"
    exit 1
fi
grep -q "demo screenshots are in $dir/shots" "$dir/err.txt" || {
    echo "FAILED: the demo did not say where its pictures are"; exit 1; }
grep -q '"ev":"scene","class":"Level_Screen"' "$dir/out.jsonl" || { echo "FAILED: the demo never reached the level map"; exit 1; }
# A demo starts from a new install and leaves the player's saved progress alone.
[ ! -e "$dir/home/.local/share/zelvora/store.txt" ] || { echo "FAILED: the demo wrote the saved progress"; exit 1; }
count=$(ls "$dir/shots"/*.png 2>/dev/null | wc -l)
[ "$count" -eq 6 ] || { echo "FAILED: $count screenshots, expected 6"; exit 1; }
# Without the generated asset pack beside the program the game has sizes but no pictures, and the
# frames are rightly black.
if [ -d "$(dirname "$zelvora")/assets/pack" ] && command -v python3 >/dev/null; then
    for f in "$dir/shots/01-title.png" "$dir/shots/05-level-map.png"; do
        python3 "$here/png_check.py" "$f" --size 768x1024 || { echo "FAILED: $f"; exit 1; }
    done
fi
echo "demo test passed"

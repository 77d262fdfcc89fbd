#!/usr/bin/env bash
# Headless pictures: `shot` lines land in --shots DIR at the device frame's size, a picture that
# cannot be written fails the step, and the window's options refuse bad values.
# Usage: shots_test.sh ZELVORA   (exit 77: skipped)
set -uo pipefail
zelvora="$1"
here="$(cd "$(dirname "$0")" && pwd)"

dir="$(mktemp -d "${TMPDIR:-/tmp}/zelvora-shots-test-XXXXXX")"
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

for bad in "--banner -3" "--banner tall" "--quit-after 0" "--quit-after never" "--final-shot="; do
    # shellcheck disable=SC2086
    "$zelvora" --headless $bad >/dev/null 2>"$dir/err.txt"
    status=$?
    [ "$status" -eq 2 ] || fail "'$bad' exited with $status, not 2"
    grep -q "zelvora: --" "$dir/err.txt" || fail "'$bad' gave no message: $(cat "$dir/err.txt")"
done

printf 'wait 2.5\nshot title.png\nshot sub/again.png\n' >"$dir/play.txt"
"$zelvora" --headless --script "$dir/play.txt" --frame 540x720 --shots "$dir/shots" --store "$dir/store.txt" \
    >"$dir/out.jsonl" 2>"$dir/err.txt"
status=$?
if grep -q '"screenshots need the renderer"' "$dir/out.jsonl"; then
    echo "skipped: no renderer in this build"
    exit 77
fi
[ "$status" -eq 0 ] || fail "the script exited with $status: $(cat "$dir/err.txt")"
[ -f "$dir/shots/title.png" ] && [ -f "$dir/shots/sub/again.png" ] || fail "the screenshots are not in $dir/shots"
if command -v python3 >/dev/null && [ -d "$(dirname "$zelvora")/assets/pack" ]; then
    python3 "$here/png_check.py" "$dir/shots/title.png" --size 540x720 || fail "title.png"
fi

# The ad loading screen's bar fills over its five seconds: at 1 s and at 4 s the bar differs
# where 20 % and 80 % of it lie apart (design x 500 of the bar at y 234).
if command -v python3 >/dev/null && [ -d "$(dirname "$zelvora")/assets/pack" ]; then
    printf 'wait 1.5\ntap 663 512\nwait 1.5\ntap 707 979\nwait 1.2\nexpect scene loading_add\nshot load1.png\nwait 3\nshot load4.png\n' >"$dir/load.txt"
    "$zelvora" --headless --script "$dir/load.txt" --shots "$dir/shots" --store "$dir/store2.txt" >"$dir/out.jsonl" 2>"$dir/err.txt" ||
        fail "the ad loading script: $(cat "$dir/err.txt")"
    python3 - "$here" "$dir/shots/load1.png" "$dir/shots/load4.png" <<'PY' || fail "the ad loading screen's bar does not fill"
import sys
sys.path.insert(0, sys.argv[1])
from png_check import read_png
def pixel(path, x, y):
    w, h, ch, rows = read_png(path)
    return rows[y][x * ch:x * ch + 3]
a, b = pixel(sys.argv[2], 500, 1024 - 234), pixel(sys.argv[3], 500, 1024 - 234)
if sum(abs(p - q) for p, q in zip(a, b)) < 60:
    sys.exit(f"bar at 1 s {tuple(a)} and at 4 s {tuple(b)}")
PY
fi

printf 'shot /proc/no-such-folder/x.png\nwait 0.1\n' >"$dir/bad.txt"
"$zelvora" --headless --script "$dir/bad.txt" --store "$dir/store.txt" >"$dir/out.jsonl" 2>"$dir/err.txt"
status=$?
[ "$status" -eq 1 ] || fail "an unwritable screenshot exited with $status, not 1"
grep -q "bad.txt:1: screenshot /proc/no-such-folder/x.png not written" "$dir/err.txt" || fail "message: $(cat "$dir/err.txt")"
echo "shots test passed"

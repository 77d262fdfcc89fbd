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

printf 'shot /proc/no-such-folder/x.png\nwait 0.1\n' >"$dir/bad.txt"
"$zelvora" --headless --script "$dir/bad.txt" --store "$dir/store.txt" >"$dir/out.jsonl" 2>"$dir/err.txt"
status=$?
[ "$status" -eq 1 ] || fail "an unwritable screenshot exited with $status, not 1"
grep -q "bad.txt:1: screenshot /proc/no-such-folder/x.png not written" "$dir/err.txt" || fail "message: $(cat "$dir/err.txt")"
echo "shots test passed"

#!/usr/bin/env bash
# One game on two machines: the same scripts and seeds played by the build machine's zelvora and
# by the emulated one give the same event log, byte for byte, and the same pictures. A phone
# replays a log recorded on the desktop only if this holds.
# Usage: determinism_test.sh NATIVE_ZELVORA EMULATED_ZELVORA ASSET_PACK SOURCE_DIR   (exit 77: skipped)
set -uo pipefail
native="$1"
emulated="$2"
pack="$3"
source_dir="$4"
here="$(cd "$(dirname "$0")" && pwd)"
[ -x "$native" ] || { echo "FAILED: no native zelvora at $native"; exit 1; }
[ -d "$pack" ] || { echo "skipped: no asset pack at $pack to draw the pictures from"; exit 77; }

dir="$(mktemp -d "${TMPDIR:-/tmp}/zelvora-cross-determinism-XXXXXX")"
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

# Plays one run on both; the arguments after the name are zelvora's. Each side gets a new store.
play_both() {
    local name="$1"
    shift
    local side program
    for side in native emulated; do
        program="$native"
        [ "$side" = emulated ] && program="$emulated"
        mkdir -p "$dir/$side/$name"
        # The timing-only video backend on both: the cross build has no decoder (no arm64 FFmpeg).
        "$program" --headless --no-video --assets "$pack" --store "$dir/$side/$name/store.txt" --log "$dir/$side/$name/log.jsonl" \
            --shots "$dir/$side/$name/shots" "$@" 2>"$dir/$side/$name/err.txt"
        echo "$?" >"$dir/$side/$name/status"
    done
    cmp -s "$dir/native/$name/status" "$dir/emulated/$name/status" ||
        fail "$name: native exit $(cat "$dir/native/$name/status"), emulated $(cat "$dir/emulated/$name/status"): $(cat "$dir/emulated/$name/err.txt")"
    [ "$(cat "$dir/native/$name/status")" -eq 0 ] || fail "$name: exit $(cat "$dir/native/$name/status"): $(cat "$dir/native/$name/err.txt")"
    if ! cmp -s "$dir/native/$name/log.jsonl" "$dir/emulated/$name/log.jsonl"; then
        echo "FAILED: $name: the event logs differ (native <, emulated >):"
        diff "$dir/native/$name/log.jsonl" "$dir/emulated/$name/log.jsonl" | head -20
        exit 1
    fi
    local lines
    lines=$(wc -l <"$dir/native/$name/log.jsonl")
    # A run that logged next to nothing would compare equal on any machine.
    [ "$lines" -ge 20 ] || fail "$name: only $lines records in the log"
    local shot count=0
    for shot in "$dir/native/$name/shots"/*.png; do
        [ -e "$shot" ] || continue
        count=$((count + 1))
        local other="$dir/emulated/$name/shots/$(basename "$shot")"
        [ -f "$other" ] || fail "$name: the emulated run left no $(basename "$shot")"
        cmp -s "$shot" "$other" && continue
        python3 - "$source_dir/tests/desktop" "$shot" "$other" <<'PY' || fail "$name: $(basename "$shot") differs"
import sys
sys.path.insert(0, sys.argv[1])
from png_check import read_png
a, b = read_png(sys.argv[2]), read_png(sys.argv[3])
if a[:3] != b[:3]:
    sys.exit(f"sizes differ: {a[:3]} and {b[:3]}")
width, channels = a[0], a[2]
worst, where, count = 0, None, 0
for y, (ra, rb) in enumerate(zip(a[3], b[3])):
    if ra == rb:
        continue
    for i, (p, q) in enumerate(zip(ra, rb)):
        if p != q:
            count += 1
            if abs(p - q) > worst:
                worst, where = abs(p - q), (i // channels, y)
sys.exit(f"{count} channel values differ, by up to {worst} (at x {where[0]}, y {where[1]} from the top left)")
PY
    done
    echo "$name: $lines records and $count pictures the same natively and emulated"
}

# The built-in demo: touches, the sound switch, the introduction video, the ad loading screen, the
# level map, with pictures of each.
play_both demo --script "$source_dir/desktop/demo.script" --seed 7
# Seeded random play across every screen: taps, drags, two fingers, cancelled touches, the back key.
play_both monkey --monkey 2024 --minutes 4
echo "determinism test passed"

#!/usr/bin/env bash
# The spa's brush in pictures: after a soap stroke across the cheek, a `shot` shows the foam along
# the stroke and the bare face elsewhere — at the design frame, at a phone's frame, and with the
# host's banner squeezing the screen.
# Usage: spa_shots_test.sh ZELVORA   (exit 77: skipped)
set -uo pipefail
zelvora="$1"
here="$(cd "$(dirname "$0")" && pwd)"

dir="$(mktemp -d "${TMPDIR:-/tmp}/zelvora-spa-shots-XXXXXX")"
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

if [ ! -d "$(dirname "$zelvora")/assets/pack" ] || ! command -v python3 >/dev/null; then
    echo "skipped: no generated asset pack or no python3"
    exit 77
fi

# Frame, banner in device pixels, and the screen's resulting vertical squeeze (1 − banner / height).
for setup in "768x1024 0 1" "1080x1920 0 1" "768x1024 200 0.8046875" "600x800 200 0.75"; do
    set -- $setup
    frame="$1" banner="$2" squeeze="$3"
    name="spa-$frame-$banner"
    printf 'zel-store 1\nFirst\ttrue\nLevel_1_open\ttrue\nLevel_2_open\ttrue\nLevel_3_open\ttrue\n' >"$dir/$name-store.txt"
    # The level map, level 3, its video skipped; then the soap from its dish and a stroke at
    # layer height 454 (the foam opens 16 above the finger), in screen points through the squeeze.
    python3 - "$squeeze" "$banner" >"$dir/$name.txt" <<'PY'
import sys
squeeze, banner = float(sys.argv[1]), int(sys.argv[2])
at = lambda y: 1024 - (1024 - y) * squeeze
print("wait 1.5\ntap 663 512\nwait 2\ntap 707 979\nwait 8\ntap 721 512\nwait 1\ntap 721 512\nwait 1")
print("tap 384 512\nwait 2\ntap 707 979\nwait 3\nexpect scene SpaView")
print(f"host banner {banner}\nwait 0.2")
print(f"press 182 {at(122):.2f}")
for k in range(21):
    print(f"move {280 + 4 * k} {at(454):.2f}")
print("shot stroke.png")
print(f"release 360 {at(454):.2f}")
PY
    "$zelvora" --headless --script "$dir/$name.txt" --frame "$frame" --store "$dir/$name-store.txt" \
        --shots "$dir/$name" >"$dir/$name.jsonl" 2>"$dir/$name-err.txt"
    status=$?
    if grep -q '"screenshots need the renderer"' "$dir/$name.jsonl"; then
        echo "skipped: no renderer in this build"
        exit 77
    fi
    [ "$status" -eq 0 ] || fail "$name: the script exited with $status: $(cat "$dir/$name-err.txt")"
    python3 - "$here" "$dir/$name/stroke.png" "$frame" "$squeeze" <<'PY' || fail "$name"
import sys
sys.path.insert(0, sys.argv[1])
from png_check import read_png
path, frame, squeeze = sys.argv[2], sys.argv[3], float(sys.argv[4])
W, H = map(int, frame.split("x"))
width, height, channels, rows = read_png(path)
if (width, height) != (W, H):
    sys.exit(f"{path}: {width}x{height}, expected {frame}")
def pixel(x, y):  # a layer point of the spa
    px, py = int(x * W / 768), int((1024 - y) * squeeze * H / 1024)
    return tuple(rows[py][px * channels:px * channels + 3])
foam = lambda c: min(c) > 225
skin = lambda c: all(abs(a - b) <= 12 for a, b in zip(c, (244, 204, 170)))
checks = [((290, 470), foam, "foam"), ((320, 470), foam, "foam"), ((350, 470), foam, "foam"),
          ((420, 470), skin, "bare skin beside the stroke"), ((410, 705), skin, "bare forehead"),
          ((320, 425), lambda c: not foam(c), "no foam below the stroke")]
bad = [f"{p}: {pixel(*p)}, expected {what}" for p, ok, what in checks if not ok(pixel(*p))]
if bad:
    sys.exit(path + ": " + "; ".join(bad))
PY
done
echo "spa shots test passed"

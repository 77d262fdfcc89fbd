#!/usr/bin/env bash
# The rangoli's pictures: on the first pattern before any paint the white areas show white and the
# floor shows around them; after the pen has gone over the whole pattern the colour shows inside
# the white areas only, the floor is untouched outside them and the pattern's lines lie on top.
# Also every pattern's lines run along the edges of its white areas.
# Usage: rangoli_shots_test.sh ZELVORA   (exit 77: skipped)
set -uo pipefail
zelvora="$1"
pack="$(dirname "$zelvora")/assets/pack"

python=/usr/bin/python3
if ! [ -d "$pack" ] || ! "$python" -c "import cairo" 2>/dev/null; then
    echo "skipped: needs the generated asset pack and python3-cairo"
    exit 77
fi

dir="$(mktemp -d "${TMPDIR:-/tmp}/zelvora-rangoli-test-XXXXXX")"
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

printf 'zel-store 1\nFirst\ttrue\n' >"$dir/store.txt"
for k in 1 2 3 4 5 6; do printf 'Level_%d_open\ttrue\n' "$k" >>"$dir/store.txt"; done

{
    # Title, the introduction skipped, the ad loading screen, the map turned to level 6, its video
    # skipped.
    printf 'wait 1.5\ntap 663 512\nwait 2.5\ntap 707 979\nwait 9\n'
    for _ in 1 2 3 4 5; do printf 'tap 721 512\nwait 1\n'; done
    printf 'tap 384 512\nwait 2.5\ntap 707 979\nwait 2.2\nexpect scene rangoli_color\n'
    printf 'wait 1\nshot blank.png\n'
    # The pen, in the third colour (207, 0, 115).
    printf 'tap 409 769\nwait 1.2\ntap-node thumb_item_color_3.png\nwait 0.2\n'
    # Rows 16 apart over the pattern: the tip paints 35 left of and 192 below the finger.
    for y in $(seq 340 16 964); do
        printf 'press 280 %d\nmove 100 %d\nmove 730 %d\nrelease 730 %d\n' "$y" "$y" "$y" "$y"
    done
    printf 'wait 0.5\nshot painted.png\n'
} >"$dir/play.txt"

"$zelvora" --headless --script "$dir/play.txt" --shots "$dir" --store "$dir/store.txt" >"$dir/out.jsonl" 2>"$dir/err.txt" ||
    fail "the script: $(cat "$dir/err.txt")"

"$python" - "$pack" "$dir" <<'PY' || fail "the pictures"
import sys
import cairo

pack, shots = sys.argv[1], sys.argv[2]


class Picture:
    def __init__(self, path):
        s = cairo.ImageSurface.create_from_png(path)
        self.w, self.h, self.stride = s.get_width(), s.get_height(), s.get_stride()
        self.data = bytes(s.get_data())
        self.opaque = s.get_format() == cairo.FORMAT_RGB24

    def alpha(self, x, y):
        return 255 if self.opaque else self.data[y * self.stride + x * 4 + 3]

    def rgb(self, x, y):
        i = y * self.stride + x * 4
        return self.data[i + 2], self.data[i + 1], self.data[i]


def near(a, b, tolerance):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


failures = []

# The lines follow the white areas: wherever a white area's edge is (partly covered pixels), a
# line covers it.
for n in range(1, 16):
    white, lines = Picture(f"{pack}/White_{n}.png"), Picture(f"{pack}/Outline_{n}.png")
    edges = uncovered = 0
    for y in range(0, white.h, 2):
        for x in range(0, white.w, 2):
            a = white.alpha(x, y)
            if 24 < a < 232:
                edges += 1
                uncovered += lines.alpha(x, y) < 128
    if edges < 500 or uncovered:
        failures.append(f"pattern {n}: {uncovered} of {edges} edge pixels of the white areas have no line over them")

# The first pattern on screen: 600 × 600 centred on (384, 457), so its pixel (x, y) is screen pixel
# (x + 84, y + 267) in a 768 × 1024 frame.
white, lines = Picture(f"{pack}/White_1.png"), Picture(f"{pack}/Outline_1.png")
floor = Picture(f"{pack}/rangoli_Background.png")
icons = [(122, 821), (409, 769), (663, 774)]


def under_icon(sx, sy):
    gy = 1024 - sy
    return any(abs(sx - x) <= 66 and abs(gy - y) <= 66 for x, y in icons)


def check(shot_name, inside):
    shot = Picture(f"{shots}/{shot_name}")
    if (shot.w, shot.h) != (768, 1024):
        failures.append(f"{shot_name} is {shot.w}x{shot.h}")
        return
    counts = {"inside": 0, "outside": 0, "line": 0}
    wrong = {"inside": 0, "outside": 0, "line": 0}
    first = {}
    for y in range(0, 600, 3):
        for x in range(0, 600, 3):
            sx, sy = x + 84, y + 267
            if under_icon(sx, sy):
                continue
            w, o = white.alpha(x, y), lines.alpha(x, y)
            if o >= 250:
                kind, want, tolerance = "line", lines.rgb(x, y), 40
            elif o == 0 and w == 255:
                kind, want, tolerance = "inside", inside, 12
            elif o == 0 and w == 0:
                kind, want, tolerance = "outside", floor.rgb(sx, sy), 12
            else:
                continue
            counts[kind] += 1
            got = shot.rgb(sx, sy)
            if not near(got, want, tolerance):
                wrong[kind] += 1
                first.setdefault(kind, (sx, 1024 - sy, got, want))
    for kind in counts:
        if counts[kind] < 1000 or wrong[kind]:
            failures.append(f"{shot_name}, {kind}: {wrong[kind]} of {counts[kind]} pixels wrong; first at design "
                            f"{first.get(kind)} (found, wanted)")


check("blank.png", (255, 255, 255))
check("painted.png", (207, 0, 115))
if failures:
    sys.exit("\n".join(failures))
PY
echo "rangoli shots test passed"

#!/usr/bin/env bash
# The window's frame rate on a virtual display: the title screen and the level map, the frame at
# 1080 x 1920 and at 768 x 1024, each shown scaled to fit a window on a 1280 x 1024 screen. A
# recording-style script plays the way there (the title screen for 8 s, play, skip the
# introduction, close the advertisement, the map for 10 s); zelvora --fps says, scene by scene,
# how many frames a second came and where each frame's time went.
#
# Usage: bench/window_bench.sh [ZELVORA]        (default: build/release/zelvora)
# Environment:
#   ZELVORA_BENCH_FRAMES  frame sizes to run (default "1080x1920 768x1024")
#   ZELVORA_BENCH_SCREEN  the virtual screen (default 1280x1024x24)
#   ZELVORA_BENCH_RUNS    runs of each frame size (default 1)
#   SDL_RENDER_DRIVER     SDL's drawing (default software, as the window tests; opengl for Mesa's;
#                         auto: what zelvora chooses when nothing is named)
#   ZELVORA_SDL_SCALES=1  the whole frame uploaded and scaled by SDL, as the window once did
#   ZELVORA_SCALE_HELPERS threads besides the main one that share the scaling (default: a few)
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
zelvora="${1:-$here/../build/release/zelvora}"
frames="${ZELVORA_BENCH_FRAMES:-1080x1920 768x1024}"
screen="${ZELVORA_BENCH_SCREEN:-1280x1024x24}"
runs="${ZELVORA_BENCH_RUNS:-1}"

command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (Debian: xvfb xauth)"; exit 1; }
[ -x "$zelvora" ] || { echo "no zelvora at $zelvora (cmake --build --preset release)"; exit 1; }

dir="$(mktemp -d "${TMPDIR:-/tmp}/zelvora-window-bench-XXXXXX")"
trap 'rm -rf "$dir"' EXIT
cat >"$dir/way.script" <<'EOF'
wait 8
expect scene Main_Screen
tap-node MS_Play_Button.png
wait 2.5
tap-node Btn_skip.png
wait 3
host ad-closed
wait 4
expect scene Level_Screen
wait 10
EOF

export SDL_AUDIODRIVER=dummy
driver="${SDL_RENDER_DRIVER:-software}"
if [ "$driver" = auto ]; then
    unset SDL_RENDER_DRIVER
else
    export SDL_RENDER_DRIVER="$driver"
    export SDL_FRAMEBUFFER_ACCELERATION="${SDL_FRAMEBUFFER_ACCELERATION:-0}"
fi
echo "zelvora window on a ${screen} Xvfb screen, SDL_RENDER_DRIVER=${driver}${ZELVORA_SDL_SCALES:+, ZELVORA_SDL_SCALES=$ZELVORA_SDL_SCALES}${ZELVORA_SCALE_HELPERS:+, ZELVORA_SCALE_HELPERS=$ZELVORA_SCALE_HELPERS}"
printf '%-10s %-9s %-13s %6s %11s %8s %7s %7s %7s %7s %7s %7s\n' frame shown scene fps "late gaps" "work ms" logic draw scale compose present p95
status=0
for frame in $frames; do
    for run in $(seq 1 "$runs"); do
        rm -f "$dir/store.txt"
        xvfb-run -a -s "-screen 0 $screen" "$zelvora" --frame "$frame" --fps --seed 1 --replay "$dir/way.script" \
            --store "$dir/store.txt" --log "$dir/log.jsonl" >/dev/null 2>"$dir/err.txt"
        if ! grep -q 'frame rate by scene' "$dir/err.txt" || grep -q 'failed:' "$dir/err.txt"; then
            echo "$frame: the run did not reach the level map:"
            cat "$dir/err.txt"
            status=1
            continue
        fi
        shown="$(sed -nE 's/.* shown at ([0-9]+x[0-9]+) .*/\1/p' "$dir/err.txt")"
        re='^  ([A-Za-z_]+): [0-9]+ frames drawn, ([0-9.]+) fps; work per frame ([0-9.]+) ms mean \(logic ([0-9.]+), drawing ([0-9.]+), scaling ([0-9.]+), composing ([0-9.]+), presenting ([0-9.]+)\), ([0-9.]+) ms 95th percentile, [0-9.]+ ms slowest; ([0-9]+) of ([0-9]+) gaps'
        while IFS= read -r line; do
            [[ "$line" =~ $re ]] || continue
            m=("${BASH_REMATCH[@]}")
            case "${m[1]}" in Main_Screen | Level_Screen) ;; *) continue ;; esac
            printf '%-10s %-9s %-13s %6s %11s %8s %7s %7s %7s %7s %7s %7s\n' "$frame" "$shown" "${m[1]}" "${m[2]}" \
                "${m[10]}/${m[11]}" "${m[3]}" "${m[4]}" "${m[5]}" "${m[6]}" "${m[7]}" "${m[8]}" "${m[9]}"
        done <"$dir/err.txt"
    done
done
echo "late gaps: frames that came more than 1.5 frames after the one before; times are means per shown frame"
exit $status

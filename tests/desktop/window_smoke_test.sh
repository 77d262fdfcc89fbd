#!/usr/bin/env bash
# The window on a virtual display: it opens, shows the title screen with the host's banner, saves
# its last frame and closes by itself with status 0.
# Usage: window_smoke_test.sh ZELVORA   (exit 77: skipped)
set -uo pipefail
zelvora="$1"
here="$(cd "$(dirname "$0")" && pwd)"

if ! command -v xvfb-run >/dev/null; then
    echo "skipped: xvfb-run is missing (Debian: xvfb xauth)"
    exit 77
fi
if ! command -v python3 >/dev/null; then
    echo "skipped: python3 is missing, so the screenshot cannot be read"
    exit 77
fi

dir="$(mktemp -d "${TMPDIR:-/tmp}/zelvora-window-XXXXXX")"
trap 'rm -rf "$dir"' EXIT

# No sound card here: the dummy driver still runs the mixer. SDL's own software drawing on a plain
# X11 surface, not whatever OpenGL the machine has: the same on every machine, and under the
# sanitizers free of the JIT-compiled GL driver's allocations, which no leak report can name.
# D-Bus and X11 keep allocations for the process's life, which are not ours to free.
export SDL_AUDIODRIVER=dummy
export SDL_RENDER_DRIVER="${SDL_RENDER_DRIVER:-software}"
export SDL_FRAMEBUFFER_ACCELERATION="${SDL_FRAMEBUFFER_ACCELERATION:-0}"
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$zelvora" --quit-after 3 --final-shot final.png --shots "$dir" --store "$dir/store.txt" \
    --log "$dir/log.jsonl" >"$dir/out.txt" 2>"$dir/err.txt"
status=$?
cat "$dir/err.txt"
if grep -q "window is not built yet" "$dir/err.txt"; then
    echo "skipped: this zelvora has no window"
    exit 77
fi
if [ "$status" -ne 0 ]; then
    echo "FAILED: the window exited with status $status"
    exit 1
fi
if grep -q "running headless" "$dir/err.txt"; then
    echo "FAILED: no window on the virtual display"
    exit 1
fi
grep -h '"frame time' "$dir/log.jsonl" || { echo "FAILED: no frame times in the log"; exit 1; }
grep -q '"class":"Main_Screen"' "$dir/log.jsonl" || { echo "FAILED: the title screen never came"; exit 1; }
[ -f "$dir/final.png" ] || { echo "FAILED: no screenshot at $dir/final.png"; exit 1; }
# The device frame, not the window; the bottom strip is the host's 100-pixel banner.
python3 "$here/png_check.py" "$dir/final.png" --size 768x1024 --pixel 8 1000 248 246 236 --pixel 8 930 248 246 236 \
    || { echo "FAILED: the screenshot"; exit 1; }
# Without --seed every window seeds from the clock, and its log opens with the seed it used.
first_seed="$(head -n 1 "$dir/log.jsonl")"
case "$first_seed" in
    '{"t":0.000,"ev":"seed","value":'*) ;;
    *) echo "FAILED: the log does not open with the seed: $first_seed"; exit 1 ;;
esac
xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$zelvora" --quit-after 0.3 --store "$dir/store.txt" --log "$dir/log2.jsonl" >/dev/null 2>>"$dir/err.txt" \
    || { echo "FAILED: the second window run"; exit 1; }
second_seed="$(head -n 1 "$dir/log2.jsonl")"
if [ "$first_seed" = "$second_seed" ]; then
    echo "FAILED: two windows without --seed used the same seed: $first_seed"
    exit 1
fi
xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$zelvora" --quit-after 0.3 --seed 77 --store "$dir/store.txt" --log "$dir/log3.jsonl" >/dev/null 2>>"$dir/err.txt" \
    || { echo "FAILED: the window run with --seed"; exit 1; }
head -n 1 "$dir/log3.jsonl" | grep -q '"ev":"seed","value":77,' \
    || { echo "FAILED: --seed 77 not in the log's first line: $(head -n 1 "$dir/log3.jsonl")"; exit 1; }
echo "window smoke test passed"

#!/usr/bin/env bash
# A session played in the window with xdotool and recorded (--record): title screen, the map, the
# supermarket, one item dragged, the window closed by its close button. The headless replay of the
# recording gives the window's own event log byte for byte, and an expect added at its end holds.
# A second session cut short by SIGTERM replays to its end; one killed outright replays up to the
# last scene it flushed.
# Usage: record_window_test.sh ZELVORA   (exit 77: skipped)
set -uo pipefail
zelvora="$1"
here="$(cd "$(dirname "$0")" && pwd)"

for tool in xvfb-run xdotool python3; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is missing (Debian: xvfb xauth xdotool python3)"; exit 77; }
done
if [ -z "${ZELVORA_RECORD_INNER:-}" ]; then
    # A screen larger than the frame: the window opens at the frame's own size, one pixel a pixel.
    ZELVORA_RECORD_INNER=1 exec xvfb-run -a -s "-screen 0 1600x1400x24" bash "$0" "$@"
fi

dir="$(mktemp -d "${TMPDIR:-/tmp}/zelvora-record-XXXXXX")"
trap '[ -n "${ZELVORA_KEEP:-}" ] || rm -rf "$dir"' EXIT
export SDL_AUDIODRIVER=dummy
export SDL_RENDER_DRIVER="${SDL_RENDER_DRIVER:-software}"
export SDL_FRAMEBUFFER_ACCELERATION="${SDL_FRAMEBUFFER_ACCELERATION:-0}"
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

fail() { echo "FAILED: $*"; cat "$dir"/err*.txt 2>/dev/null; exit 1; }

# Starts a recorded window; sets pid and wid.
start() {  # NAME
    "$zelvora" --seed 5 --record "$dir/$1.script" --store "$dir/$1-store.txt" --log "$dir/$1-window.jsonl" \
        >/dev/null 2>"$dir/err-$1.txt" &
    pid=$!
    wid=""
    for _ in $(seq 1 100); do
        wid="$(xdotool search --name "Zelvora Celebration" 2>/dev/null | head -n 1)"
        [ -n "$wid" ] && break
        sleep 0.1
    done
    [ -n "$wid" ] || fail "no window for $1"
    grep -q "window is not built yet" "$dir/err-$1.txt" && { echo "skipped: this zelvora has no window"; exit 77; }
}
# A point of the game's layout (origin bottom left) in window pixels: the window is the 768 x 1024
# frame, and the game lays itself out above the host's 100-pixel banner.
at() { echo "$1 $((1024 - (100 + $2 * 924 / 1024)))"; }
# Held a tenth of a second, as a finger is: a press and release in one frame is no tap to a button.
click() { xdotool mousemove --window "$wid" $(at "$1" "$2") mousedown 1 sleep 0.1 mouseup 1; }

# The host's full-screen advertisement: its close button, in frame pixels.
closeAd() { xdotool mousemove --window "$wid" 708 60 mousedown 1 sleep 0.1 mouseup 1; }

replay() {  # NAME [EXTRA SCRIPT LINE]
    cp "$dir/$1.script" "$dir/$1-replay.script"
    [ $# -gt 1 ] && printf '%s\n' "$2" >>"$dir/$1-replay.script"
    "$zelvora" --headless --script "$dir/$1-replay.script" --log "$dir/$1-replay.jsonl" 2>"$dir/err-$1-replay.txt"
}

# ---- The whole session, closed by the window's close button ------------------------------------
# Saved progress to start from: the sound turned off on the title screen.
printf 'wait 1.5\ntap 697 227\nwait 0.5\n' | "$zelvora" --headless --script - --store "$dir/session-store.txt" >/dev/null \
    || fail "making the starting store"
cp "$dir/session-store.txt" "$dir/starting-store.txt"
start session
sleep 2.5
click 663 512          # the title screen's play button
sleep 2.5
click 707 979          # skip the introduction
sleep 7
closeAd
sleep 1
click 384 512          # the first level on the map
sleep 2.5
click 707 979          # skip its video
sleep 2
closeAd
sleep 7
xdotool mousemove --window "$wid" $(at 100 638) mousedown 1    # the top shelf's first sweet
for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove --window "$wid" $(at $((100 + 36 * step)) $((638 - 55 * step)))
    sleep 0.05
done
xdotool mouseup 1
sleep 1.5
python3 "$here/wm_close.py" "$wid" || fail "the close message"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "the recorded window exited with status $status"
grep -q '"class":"Sorting_SuperMarket"' "$dir/session-window.jsonl" || fail "the session never reached the supermarket"
grep -q '^input began 100 ' "$dir/session.script" || fail "the drag's first touch is not in the recording"
grep -q '^check ' "$dir/session.script" || fail "no digests in the recording"
grep -q '^host ad-closed$' "$dir/session.script" || fail "the advertisement's closing is not in the recording"
grep -q '^store "session.script.store"$' "$dir/session.script" || fail "the store copy is not named"
cmp "$dir/starting-store.txt" "$dir/session.script.store" || fail "the store beside the recording is not the starting one"

replay session "expect scene Sorting_SuperMarket"
status=$?
[ "$status" -eq 0 ] || fail "the replay exited with status $status"
# The replay's log is the window's, then the expect's own record.
head -n "$(wc -l <"$dir/session-window.jsonl")" "$dir/session-replay.jsonl" >"$dir/session-replay-head.jsonl"
cmp "$dir/session-window.jsonl" "$dir/session-replay-head.jsonl" || {
    diff "$dir/session-window.jsonl" "$dir/session-replay.jsonl" | head -n 20
    fail "the replay's event log differs from the window's"
}
tail -n 1 "$dir/session-replay.jsonl" | grep -q '"ev":"expect","line":[0-9]*,"ok":true' || fail "the final expect"
cmp "$dir/starting-store.txt" "$dir/session.script.store" || fail "the replay changed the recording's store"

# Played back in the window: the same game, the window's own lines aside.
"$zelvora" --replay "$dir/session.script" --log "$dir/session-watched.jsonl" >/dev/null 2>"$dir/err-watched.txt" \
    || fail "the replay in the window"
cmp <(grep -v '"ev":"log"' "$dir/session-window.jsonl") <(grep -v '"ev":"log"' "$dir/session-watched.jsonl") \
    || fail "the replay in the window played another game"

# An edited recording diverges, and says at which frame.
first_check="$(grep -m 1 -n '^check ' "$dir/session.script" | cut -d: -f1)"
sed "$((first_check - 1))i input began 384 512\ninput ended 384 512" "$dir/session.script" >"$dir/edited.script"
cp "$dir/session.script.store" "$dir/edited.script.store"
"$zelvora" --headless --script "$dir/edited.script" --log "$dir/edited.jsonl" 2>/dev/null
[ $? -eq 1 ] || fail "a diverging replay must exit 1"
tail -n 1 "$dir/edited.jsonl" | grep -q '"ev":"diverged","frame":[0-9]*,"expected":"[0-9a-f]*","found":"[0-9a-f]*"' \
    || fail "no diverged record at the end: $(tail -n 1 "$dir/edited.jsonl")"

# ---- Cut short: SIGTERM, and a kill that leaves no time to write ---------------------------------
start term
sleep 2.5
click 663 512
sleep 2.5
kill -TERM "$pid"
wait "$pid"
grep -q '^# end of the session' "$dir/term.script" || fail "SIGTERM: the recording was not finished"
replay term || fail "SIGTERM: the replay failed"
cmp "$dir/term-window.jsonl" "$dir/term-replay.jsonl" || fail "SIGTERM: the replay's log differs"

start kill
sleep 2.5
click 663 512
sleep 2.5
kill -KILL "$pid"
wait "$pid" 2>/dev/null
grep -q '^# scene Video_View' "$dir/kill.script" || fail "SIGKILL: the scene change before the kill was not flushed"
replay kill "expect scene Video_View" || fail "SIGKILL: the replay up to the last flushed scene failed"
echo "record and replay test passed"

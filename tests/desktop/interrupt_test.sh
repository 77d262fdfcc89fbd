#!/usr/bin/env bash
# A headless run stops cleanly on Ctrl-C: status 130, the log written so far flushed and saying
# where it stopped; an over-long wait is refused before anything plays.
# Usage: interrupt_test.sh ZELVORA
set -uo pipefail
zelvora="$1"
dir="$(mktemp -d "${TMPDIR:-/tmp}/zelvora-interrupt-test-XXXXXX")"
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

printf 'wait 4e7\n' >"$dir/long.txt"
"$zelvora" --headless --script "$dir/long.txt" --store "$dir/store.txt" >"$dir/out.jsonl" 2>"$dir/err.txt"
status=$?
[ "$status" -eq 2 ] || fail "wait 4e7 exited with $status, not 2"
grep -q "long.txt:1:" "$dir/err.txt" || fail "no line number: $(cat "$dir/err.txt")"

printf 'wait 1\nwait 80000\nwait 1\n' >"$dir/slow.txt"
"$zelvora" --headless --script "$dir/slow.txt" --store "$dir/store.txt" --log "$dir/log.jsonl" 2>"$dir/err.txt" &
pid=$!
# Long enough to be inside the second wait, whatever the machine's speed.
for _ in $(seq 50); do
    grep -q '"scene"' "$dir/log.jsonl" 2>/dev/null && break
    sleep 0.1
done
sleep 0.5
kill -INT "$pid"
for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && { kill -KILL "$pid"; fail "still running 10 s after SIGINT"; }
wait "$pid"
status=$?
[ "$status" -eq 130 ] || fail "an interrupted run exited with $status, not 130"
grep -q '"interrupted at line 2"' "$dir/log.jsonl" || fail "the log does not say where it stopped: $(tail -3 "$dir/log.jsonl")"
grep -q '"ev":"scene","class":"Main_Screen"' "$dir/log.jsonl" || fail "the log before the interrupt is missing"
grep -q "slow.txt:2: interrupted" "$dir/err.txt" || fail "message: $(cat "$dir/err.txt")"
echo "interrupt test passed"

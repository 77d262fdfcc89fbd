#!/usr/bin/env bash
# Runs each fuzz target of the fuzz preset for a while, from seed corpora made out of the
# generated asset pack and the driver's scripts. Usage: scripts/fuzz.sh [SECONDS_EACH] (default 60).
# A crash leaves its input as build/fuzz/crash-* and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-${ZELVORA_FUZZ_SECONDS:-60}}"
build=build/fuzz
pack="$build/assets/pack"
corpus="$build/corpus"
rm -rf "$corpus"
mkdir -p "$corpus"/{particles,skeleton,png,store,script}

# Seeds: what the game really reads. A skeleton target input starts with a byte choosing the
# parser (even: skeleton, odd: atlas).
if [ -d "$pack" ]; then
    find "$pack" -maxdepth 1 -name '*.plist' | sed -n '1,40p' | while read -r f; do cp "$f" "$corpus/particles/"; done
    find "$pack" -maxdepth 1 -name '*.json' | sed -n '1,40p' | while read -r f; do
        { printf '\x00'; cat "$f"; } >"$corpus/skeleton/$(basename "$f")"
    done
    find "$pack" -maxdepth 1 -name '*.atlas' | sed -n '1,40p' | while read -r f; do
        { printf '\x01'; cat "$f"; } >"$corpus/skeleton/$(basename "$f")"
    done
    find "$pack" -maxdepth 1 -name '*.png' -size -20k | sed -n '1,40p' | while read -r f; do cp "$f" "$corpus/png/"; done
fi
printf 'zel-store 1\nFirst\ttrue\nLevel_1_open\ttrue\nUnlockedJigsawEasy\t3\n' >"$corpus/store/plain"
printf '\xEF\xBB\xBFzel-store 1\r\nLevel_2_open\tfalse\r\nk\\tey\t-7\r\n' >"$corpus/store/bom-crlf"
cp desktop/demo.script "$corpus/script/"
printf 'wait 1.5\ntap 663 512\npress 1 2 3\ncancel 3\nexpect store First true\ntap-node "tap button.png" 2\n' >"$corpus/script/lines"

status=0
for target in particles skeleton png store script; do
    exe="$build/${target}_fuzz"
    [ -x "$exe" ] || { echo "fuzz: $target not built, skipped"; continue; }
    echo "fuzz: $target for ${seconds}s"
    if ! (cd "$build" && "./${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            -print_final_stats=1 "corpus/$target" >"fuzz-$target.log" 2>&1); then
        echo "fuzz: $target FAILED; see $build/fuzz-$target.log and the crash-* input beside it"
        tail -n 30 "$build/fuzz-$target.log"
        status=1
    fi
done
exit $status

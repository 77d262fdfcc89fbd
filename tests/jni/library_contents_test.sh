#!/usr/bin/env bash
# libzelvora holds the game and its JNI layer, nothing of the desktop: no symbol of the harness (the
# session) or of the simulated host, and no asset folder of the machine it was built on.
# Usage: library_contents_test.sh LIBZELVORA SOURCE_DIR
set -euo pipefail
lib="$1"
source_dir="$2"
status=0

# NM: the nm of a cross build, which reads the other machine's objects.
symbols="$("${NM:-nm}" -C --defined-only "$lib")"
if ! grep -q ' JNI_OnLoad$' <<<"$symbols"; then
    echo "FAIL: $lib defines no JNI_OnLoad"
    status=1
fi
# The game itself is there (a screen and the bridge), so the checks below look at the right file.
for wanted in 'Main_Screen::createScene' 'BridgeClass::showAd'; do
    if ! grep -qF "$wanted" <<<"$symbols"; then
        echo "FAIL: $lib lacks $wanted"
        status=1
    fi
done
if found="$(grep -E 'game::Session|game::SimulatedHost|game::SessionOptions|defaultManifestPath' <<<"$symbols")"; then
    echo "FAIL: $lib carries the harness or the simulated host:"
    echo "$found" | head -20
    status=1
fi
# Debug information names the source files, and so does an assertion's message; a folder the game
# would read from (the manifest, the asset pack) is what must not be there.
if strings "$lib" | grep -qF "$source_dir/assets"; then
    echo "FAIL: $lib holds a folder of the build machine:"
    strings "$lib" | grep -F "$source_dir/assets" | head -5
    status=1
fi
[ "$status" -eq 0 ] && echo "ok: $lib holds the game and the JNI layer only"
exit "$status"

#!/usr/bin/env bash
# The include folders of a layer reach its own headers and the layers below it, never one above:
# compiled with the game's include paths, a game header compiles and a harness, driver or JNI
# header is not found.
# Usage: layer_wall_test.sh CXX "INCLUDE_DIRS;..."
set -euo pipefail
cxx="$1"
IFS=';' read -r -a dirs <<<"$2"
flags=(-std=c++20 -fsyntax-only -x c++ -)
for d in "${dirs[@]}"; do flags+=(-I "$d"); done
status=0

if ! err="$(echo '#include "app/screen.h"
#include "menus/setting_panel.h"
#include "engine/director.h"
#include "zelvora/build_settings.h"' | "$cxx" "${flags[@]}" 2>&1)"; then
    echo "FAIL: the game's own headers do not compile with its include paths:"
    echo "$err" | head -20
    status=1
fi
for above in harness/session.h harness/simulated_host.h desktop/cli.h jni/game_runner.h; do
    if err="$(echo "#include \"$above\"" | "$cxx" "${flags[@]}" 2>&1)"; then
        echo "FAIL: $above, a layer above the game, is reachable from it"
        status=1
    elif ! grep -q "$above" <<<"$err"; then
        echo "FAIL: $above did not compile, but not for want of the file:"
        echo "$err" | head -10
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "ok: the game reaches its own layer and the engine only"
exit "$status"

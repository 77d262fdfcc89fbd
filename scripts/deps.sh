#!/usr/bin/env bash
# Installs the Debian packages the build needs, if any are missing. Sourced by the other scripts.
# As root it runs apt-get itself; otherwise it prints the exact command and stops.
set -euo pipefail

# One list per part of the build under scripts/packages/ (one package a line, '#' comments).
ZELVORA_PACKAGES=()
for list in "$(dirname "${BASH_SOURCE[0]}")"/packages/*.txt; do
    while read -r line; do
        line="${line%%#*}"
        line="${line//[[:space:]]/}"
        [ -n "$line" ] && ZELVORA_PACKAGES+=("$line")
    done < "$list"
done

# zelvora_install_deps [SUITE...]: the lists every build needs, plus scripts/packages/suites/SUITE.txt
# for each suite named (packages only that suite needs, such as the fuzz suite's clang).
zelvora_install_deps() {
    local missing=() wanted=("${ZELVORA_PACKAGES[@]}") suite line
    for suite in "$@"; do
        local list
        list="$(dirname "${BASH_SOURCE[0]}")/packages/suites/$suite.txt"
        [ -f "$list" ] || continue
        while read -r line; do
            line="${line%%#*}"
            line="${line//[[:space:]]/}"
            [ -n "$line" ] && wanted+=("$line")
        done < "$list"
    done
    for p in "${wanted[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages: ${missing[*]}" >&2
        echo "Install them with:" >&2
        echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
}

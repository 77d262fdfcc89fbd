#!/usr/bin/env bash
# Installs the Debian packages the build needs, if any are missing. Sourced by the other scripts.
# As root it runs apt-get itself; otherwise it prints the exact commands and stops.
set -euo pipefail

ZELVORA_PACKAGE_DIR="$(dirname "${BASH_SOURCE[0]}")/packages"

# Appends the packages of the lists given (one package a line, '#' comments) to ZELVORA_PACKAGES.
zelvora_read_lists() {
    local list line
    for list in "$@"; do
        while read -r line; do
            line="${line%%#*}"
            line="${line//[[:space:]]/}"
            [ -n "$line" ] && ZELVORA_PACKAGES+=("$line")
        done < "$list"
    done
}

# One list per part of the build under scripts/packages/, always installed. A suite that needs
# more has a folder of its own lists there (packages/arm64/), installed only for that suite.
ZELVORA_PACKAGES=()
zelvora_read_lists "$ZELVORA_PACKAGE_DIR"/*.txt

# Usage: zelvora_install_deps [SUITE]
zelvora_install_deps() {
    local suite="${1:-}"
    if [ -n "$suite" ] && [ -d "$ZELVORA_PACKAGE_DIR/$suite" ]; then
        zelvora_read_lists "$ZELVORA_PACKAGE_DIR/$suite"/*.txt
    fi
    # Packages named NAME:ARCH come from another architecture of the archive (multiarch), which
    # dpkg must know of before apt-get update fetches its lists.
    local arches=() p arch
    for p in "${ZELVORA_PACKAGES[@]}"; do
        [[ "$p" == *:* ]] || continue
        arch="${p##*:}"
        if [ "$arch" != "$(dpkg --print-architecture)" ] && ! dpkg --print-foreign-architectures | grep -qx "$arch" &&
            [[ " ${arches[*]} " != *" $arch "* ]]; then
            arches+=("$arch")
        fi
    done
    local missing=()
    for p in "${ZELVORA_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && [ ${#arches[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages: ${missing[*]}" >&2
        echo "Install them with:" >&2
        for arch in "${arches[@]}"; do
            echo "  sudo dpkg --add-architecture $arch" >&2
        done
        echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
    for arch in "${arches[@]}"; do
        echo "Adding the $arch architecture to dpkg (multiarch)" >&2
        dpkg --add-architecture "$arch"
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
}

#!/usr/bin/env bash
# Installs the Debian 12 packages Quadrant builds and runs with, when any is missing.
# Sourced by ./play and ./test; exits non-zero with a message when a package cannot be installed.
set -euo pipefail

QUADRANT_PACKAGES=(
    build-essential cmake pkg-config ninja-build clang-format
    libsdl2-dev libgles-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
    libbullet-dev libimgui-dev libstb-dev libglm-dev libfast-float-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    zlib1g zlib1g-dev  # the replays: compressed with deflate, checked with CRC-32
    fonts-dejavu-core
    python3  # tools/difficulty-table.py, tools/fuzz-replay-seed.py
    clang-14 libclang-rt-14-dev  # the fuzzers (tools/fuzz.sh): clang with libFuzzer and the sanitizers
    ccache  # keeps ./test's rebuilds of unchanged sources to a look-up
)

missing=()
for p in "${QUADRANT_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    echo "quadrant: installing missing packages: ${missing[*]}"
    SUDO=""
    if [[ $(id -u) -ne 0 ]]; then
        if ! command -v sudo >/dev/null; then
            echo "quadrant: packages ${missing[*]} are missing and sudo is not available; install them as root" >&2
            exit 1
        fi
        SUDO="sudo"
    fi
    export DEBIAN_FRONTEND=noninteractive
    source "$(dirname "${BASH_SOURCE[0]}")/apt-wait.sh"
    if ! quadrant_apt_get $SUDO apt-get update -qq; then
        echo "quadrant: apt-get update failed; cannot install ${missing[*]}" >&2
        exit 1
    fi
    if ! quadrant_apt_get $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
        echo "quadrant: could not install ${missing[*]}" >&2
        exit 1
    fi
fi

#!/usr/bin/env bash
# The browser build's tools, from Debian 12's packages only: emscripten, and Chromium for the browser
# test. Debian's emscripten comes with its configuration and a prebuilt system-library cache, so
# nothing else is set up. Run by ./play --web and ./test; exits non-zero with a message on failure.
set -euo pipefail

WEB_PACKAGES=(emscripten chromium dpkg-dev)
missing=()
for p in "${WEB_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

SUDO=""
if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "quadrant: the web build needs ${missing[*]:-source packages}; install as root" >&2; exit 1; }
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive

# Source packages (SDL2, Bullet and Dear ImGui are built from Debian's own sources for the browser):
# add "deb-src" to the Debian entries once.
sources=/etc/apt/sources.list.d/debian.sources
need_update=0
if [[ -f $sources ]] && ! grep -q "^Types:.*deb-src" "$sources"; then
    echo "quadrant: enabling Debian's source packages in $sources"
    $SUDO sed -i 's/^Types: deb$/Types: deb deb-src/' "$sources"
    need_update=1
fi
if ((${#missing[@]})); then
    echo "quadrant: installing missing packages for the web build: ${missing[*]}"
    need_update=1
fi
if ((need_update)); then
    $SUDO apt-get update -qq || { echo "quadrant: apt-get update failed" >&2; exit 1; }
fi
if ((${#missing[@]})); then
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" \
        || { echo "quadrant: could not install ${missing[*]}" >&2; exit 1; }
fi

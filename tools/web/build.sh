#!/usr/bin/env bash
# Builds the game for the browser into build/web/game/site (index.html, .js, .wasm, .data), from the same
# source as the desktop: the tools and libraries first (once), then the game with emscripten.
# Usage: tools/web/build.sh [--tests]   (--tests also builds the unit tests as WebAssembly for node)
set -euo pipefail
cd "$(dirname "$0")/../.."
bash tools/web/install-deps.sh
bash tools/web/build-libs.sh build/web
export NODE_PATH=/usr/share/nodejs
tests=OFF
[[ ${1:-} == --tests ]] && tests=ON
emcmake cmake -S . -B build/web/game -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUADRANT_BENCH=OFF \
    -DQUADRANT_TESTS=$tests -DQUADRANT_WEB_PREFIX="$PWD/build/web/deps/prefix" \
    -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node >build/web/configure.log 2>&1 \
    || { echo "quadrant: configuring the web build failed; see build/web/configure.log" >&2; exit 1; }
cmake --build build/web/game || { echo "quadrant: the web build failed" >&2; exit 1; }

#!/usr/bin/env bash
# Builds SDL2, Bullet, zlib and the Dear ImGui core for the browser from Debian's source packages, once, into
# <build folder>/deps: sources in deps/src, static libraries and headers in deps/prefix. A stamp per
# library keeps later runs to a check. Usage: tools/web/build-libs.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: build-libs.sh BUILD_DIR}
mkdir -p "$build/deps/src" "$build/deps/prefix"
deps=$(cd "$build/deps" && pwd)
src=$deps/src
prefix=$deps/prefix
export NODE_PATH=/usr/share/nodejs  # emscripten's tools need Debian's node modules (acorn)
jobs=$(nproc)

fetch() {  # fetch PACKAGE [VERSION]: Debian's source package (that version when it can be had), unpacked once
    local pkg=$1 version=${2:-}
    if ! compgen -G "$src/$pkg-*/" >/dev/null; then
        { [[ -n $version ]] && (cd "$src" && apt-get source -qq "$pkg=$version" >/dev/null 2>&1); } \
            || (cd "$src" && apt-get source -qq "$pkg" >/dev/null 2>&1) \
            || { echo "quadrant: could not fetch Debian's source package $pkg" >&2; exit 1; }
    fi
}
dir_of() { compgen -G "$src/$1-*/" | head -n1; }

if [[ ! -f $deps/sdl2.stamp ]]; then
    fetch libsdl2
    echo "quadrant: building SDL2 for the browser (its configure step takes a few minutes, once)"
    emcmake cmake -S "$(dir_of libsdl2)" -B "$deps/sdl2-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
        -DSDL_THREADS=OFF >"$deps/sdl2-configure.log" 2>&1 \
        || { echo "quadrant: configuring SDL2 failed; see $deps/sdl2-configure.log" >&2; exit 1; }
    cmake --build "$deps/sdl2-build" -j "$jobs" >"$deps/sdl2-build.log" 2>&1 && cmake --install "$deps/sdl2-build" >/dev/null \
        || { echo "quadrant: building SDL2 failed; see $deps/sdl2-build.log" >&2; exit 1; }
    touch "$deps/sdl2.stamp"
fi

if [[ ! -f $deps/bullet.stamp ]]; then
    fetch bullet
    echo "quadrant: building Bullet for the browser"
    emcmake cmake -S "$(dir_of bullet)" -B "$deps/bullet-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DUSE_DOUBLE_PRECISION=OFF \
        -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF \
        -DBUILD_UNIT_TESTS=OFF -DBUILD_BULLET3=OFF -DBUILD_PYBULLET=OFF -DINSTALL_LIBS=ON \
        -DINSTALL_CMAKE_FILES=OFF >"$deps/bullet-configure.log" 2>&1 \
        || { echo "quadrant: configuring Bullet failed; see $deps/bullet-configure.log" >&2; exit 1; }
    cmake --build "$deps/bullet-build" -j "$jobs" --target LinearMath BulletCollision BulletDynamics \
        >"$deps/bullet-build.log" 2>&1 \
        || { echo "quadrant: building Bullet failed; see $deps/bullet-build.log" >&2; exit 1; }
    mkdir -p "$prefix/lib" "$prefix/include/bullet"
    find "$deps/bullet-build" -name 'lib*.a' \( -name 'libLinearMath.a' -o -name 'libBulletCollision.a' \
        -o -name 'libBulletDynamics.a' \) -exec cp {} "$prefix/lib/" \;
    (cd "$(dir_of bullet)/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)
    touch "$deps/bullet.stamp"
fi

if [[ ! -f $deps/zlib.stamp ]]; then
    # The version the desktop build links; a security update's source is not always on the mirror.
    fetch zlib "$(dpkg-query -W -f='${Version}' zlib1g-dev 2>/dev/null || true)"
    echo "quadrant: building zlib for the browser"
    # The library's own C files only (no tools, no assembly), compiled as the game is.
    zdir=$(dir_of zlib)
    rm -rf "$deps/zlib-build" && mkdir -p "$deps/zlib-build" "$prefix/lib" "$prefix/include/zlib"
    for c in adler32 compress crc32 deflate infback inffast inflate inftrees trees uncompr zutil; do
        emcc -O2 -c "$zdir/$c.c" -o "$deps/zlib-build/$c.o" >>"$deps/zlib-build.log" 2>&1 \
            || { echo "quadrant: building zlib failed; see $deps/zlib-build.log" >&2; exit 1; }
    done
    emar rcs "$prefix/lib/libz.a" "$deps"/zlib-build/*.o
    cp "$zdir/zlib.h" "$zdir/zconf.h" "$prefix/include/zlib/"
    touch "$deps/zlib.stamp"
fi

if [[ ! -f $deps/imgui.stamp ]]; then
    fetch imgui
    # The core's sources are compiled by the game's own build; keep them where it looks.
    rm -rf "$prefix/imgui" && mkdir -p "$prefix/imgui"
    cp "$(dir_of imgui)"/*.cpp "$(dir_of imgui)"/*.h "$prefix/imgui/"
    cp "$(dir_of imgui)"/misc/cpp/imgui_stdlib.* "$prefix/imgui/"
    cp -r "$(dir_of imgui)/backends" "$prefix/imgui/backends"
    touch "$deps/imgui.stamp"
fi

# Header-only libraries, each in a folder of its own: the host's /usr/include must not mix into the
# browser's system headers.
for lib in glm fast_float; do
    [[ -d $prefix/include/$lib ]] || cp -r "/usr/include/$lib" "$prefix/include/$lib"
done
[[ -f $prefix/include/stb/stb_image_write.h ]] || { mkdir -p "$prefix/include/stb" && cp /usr/include/stb/stb_image_write.h "$prefix/include/stb/"; }

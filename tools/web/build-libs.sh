#!/usr/bin/env bash
# Builds SDL2, Bullet, zlib and the Dear ImGui core for the browser from Debian's source packages, and
# keeps each outside the checkout, in a cache shared by every clone and build folder:
# ${QUADRANT_WEB_LIBS_CACHE:-${XDG_CACHE_HOME:-~/.cache}/quadrant/web-libs}/<library>-<version>-<key>.
# The key is a hash of emscripten's version, the source package's version and the library's recipe
# (its flags and steps, the function below that builds it), so that a change in any of them builds
# that library anew, and only it. An entry counts once its stamp is written, last; a run that was cut
# short leaves a work folder that the next run throws away and fetches again.
# BUILD_DIR/deps/prefix then links to the entries (sdl2, bullet, zlib, imgui) beside the header-only
# libraries (include/), as cmake/Web.cmake expects. Usage: tools/web/build-libs.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: build-libs.sh BUILD_DIR}
mkdir -p "$build/deps/prefix"
prefix=$(cd "$build/deps/prefix" && pwd)
cache_home=${XDG_CACHE_HOME:-${HOME:+$HOME/.cache}}
cache=${QUADRANT_WEB_LIBS_CACHE:-${cache_home:-$prefix/..}/quadrant/web-libs}
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
export NODE_PATH=/usr/share/nodejs  # emscripten's tools need Debian's node modules (acorn)
jobs=$(nproc)

emscripten_version="$(dpkg-query -W -f='${Version}' emscripten 2>/dev/null || true) $(command -v emcc)"
emscripten_version+=" $(emcc --version 2>/dev/null | head -n1)"

source_version() {  # source_version PACKAGE [WANTED]: the version apt-get source fetches (WANTED if it can)
    local pkg=$1 wanted=${2:-} uris
    if [[ -n $wanted ]] && uris=$(apt-get source --print-uris -qq "$pkg=$wanted" 2>/dev/null); then
        :
    elif ! uris=$(apt-get source --print-uris -qq "$pkg" 2>&1); then
        echo "quadrant: apt cannot find Debian's source package $pkg (is deb-src enabled? tools/web/install-deps.sh does it):" >&2
        printf '%s\n' "$uris" | sed 's/^/  /' >&2
        exit 1
    fi
    # The .dsc's file name holds the version without its epoch; apt-cache gives it whole.
    local dsc full
    dsc=$(printf '%s\n' "$uris" | awk '$2 ~ /\.dsc$/ { print $2; exit }')
    [[ $dsc == "${pkg}_"*.dsc ]] || { echo "quadrant: apt named no source of $pkg to fetch" >&2; exit 1; }
    dsc=${dsc#"${pkg}_"}
    dsc=${dsc%.dsc}
    full=$(apt-cache showsrc --only-source "$pkg" 2>/dev/null | awk -v v="$dsc" \
        '/^Version:/ { w = $2; s = w; sub(/^[0-9]+:/, "", s); if (s == v) { print w; exit } }')
    printf '%s\n' "${full:-$dsc}"
}

fetch() {  # fetch PACKAGE VERSION DIR: Debian's source package, unpacked into the empty DIR; prints its folder
    local pkg=$1 version=$2 dir=$3
    mkdir -p "$dir"
    if ! (cd "$dir" && apt-get source -q "$pkg=$version") >"$dir/../fetch.log" 2>&1; then
        echo "quadrant: could not fetch Debian's source package $pkg $version; apt-get source said:" >&2
        sed 's/^/  /' "$dir/../fetch.log" >&2
        exit 1
    fi
    local unpacked
    unpacked=$(compgen -G "$dir/*/" | head -n1 || true)
    [[ -n $unpacked ]] || { echo "quadrant: apt-get source $pkg unpacked nothing; see $dir/../fetch.log" >&2; exit 1; }
    printf '%s\n' "${unpacked%/}"
}

# Each recipe: build_LIB SOURCE OUT WORK, where SOURCE is the unpacked source, OUT the entry-to-be
# (moved to its place in the cache once built) and WORK a scratch folder for logs and build trees.
build_sdl2() {
    local source=$1 out=$2 work=$3
    echo "quadrant: building SDL2 for the browser"
    # SDL's own fixed configuration for emscripten (include/SDL_config.h picks SDL_config_emscripten.h),
    # so no configure step: its few hundred checks, each a compile and link with emcc, took minutes
    # where the library itself compiles in seconds. The sources: the core of each subsystem and the
    # back ends that configuration enables (what it leaves out compiles to nothing); SDL_THREADS is off,
    # so the generic thread stubs.
    local subsystems="atomic audio cpuinfo dynapi events file haptic hidapi joystick libm locale misc power
        render sensor stdlib thread timer video"
    local backends="audio/emscripten audio/disk audio/dummy joystick/emscripten joystick/virtual sensor/dummy
        loadso/dlopen timer/unix video/emscripten video/dummy video/yuv2rgb render/software render/opengles2
        power/emscripten filesystem/emscripten locale/emscripten misc/emscripten thread/generic haptic/dummy"
    local dir
    mkdir -p "$work/build" "$out/lib" "$out/include/SDL2"
    {
        compgen -G "$source/src/*.c"
        for dir in $subsystems $backends; do compgen -G "$source/src/$dir/*.c" || true; done
    } | sort -u >"$work/sources"
    [[ $(wc -l <"$work/sources") -gt 100 ]] || { echo "quadrant: SDL2's sources are not where they were expected in $source/src" >&2; exit 1; }
    # One object per source, named by its path under src/ (two subsystems share file names).
    (cd "$source" && sed "s|^$source/||" "$work/sources" | xargs -P "$jobs" -I{} sh -c \
        'emcc -O3 -DNDEBUG -Iinclude -idirafter src/video/khronos -fno-strict-aliasing -c "$1" \
            -o "$2/$(printf %s "$1" | tr / _).o" || { echo "failed: $1" >&2; exit 255; }' sh {} "$work/build") \
        >"$work/build.log" 2>&1 \
        || { echo "quadrant: building SDL2 failed; see $work/build.log" >&2; exit 1; }
    emar rcs "$out/lib/libSDL2.a" "$work"/build/*.o
    cp "$source"/include/*.h "$out/include/SDL2/"
}
build_bullet() {
    local source=$1 out=$2 work=$3
    echo "quadrant: building Bullet for the browser"
    emcmake cmake -S "$source" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DBUILD_SHARED_LIBS=OFF -DUSE_DOUBLE_PRECISION=OFF \
        -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF \
        -DBUILD_UNIT_TESTS=OFF -DBUILD_BULLET3=OFF -DBUILD_PYBULLET=OFF -DINSTALL_LIBS=ON \
        -DINSTALL_CMAKE_FILES=OFF >"$work/configure.log" 2>&1 \
        || { echo "quadrant: configuring Bullet failed; see $work/configure.log" >&2; exit 1; }
    cmake --build "$work/build" -j "$jobs" --target LinearMath BulletCollision BulletDynamics \
        >"$work/build.log" 2>&1 \
        || { echo "quadrant: building Bullet failed; see $work/build.log" >&2; exit 1; }
    mkdir -p "$out/lib" "$out/include/bullet"
    find "$work/build" -name 'lib*.a' \( -name 'libLinearMath.a' -o -name 'libBulletCollision.a' \
        -o -name 'libBulletDynamics.a' \) -exec cp {} "$out/lib/" \;
    (cd "$source/src" && find . -name '*.h' -exec cp --parents {} "$out/include/bullet/" \;)
}
build_zlib() {
    local source=$1 out=$2 work=$3
    echo "quadrant: building zlib for the browser"
    # The library's own C files only (no tools, no assembly), compiled as the game is.
    mkdir -p "$work/build" "$out/lib" "$out/include"
    for c in adler32 compress crc32 deflate infback inffast inflate inftrees trees uncompr zutil; do
        emcc -O2 -c "$source/$c.c" -o "$work/build/$c.o" >>"$work/build.log" 2>&1 \
            || { echo "quadrant: building zlib failed; see $work/build.log" >&2; exit 1; }
    done
    emar rcs "$out/lib/libz.a" "$work"/build/*.o
    cp "$source/zlib.h" "$source/zconf.h" "$out/include/"
}
build_imgui() {
    local source=$1 out=$2 work=$3
    # The core's sources are compiled by the game's own build; keep them where it looks.
    mkdir -p "$out"
    cp "$source"/*.cpp "$source"/*.h "$source"/misc/cpp/imgui_stdlib.* "$out/"
    cp -r "$source/backends" "$out/backends"
}

library() {  # library NAME PACKAGE [WANTED_VERSION]: NAME's cache entry, built when missing; linked into the prefix
    local name=$1 pkg=$2 version key entry work lock
    version=$(source_version "$pkg" "${3:-}")
    key=$(printf '%s\n' "emscripten $emscripten_version" "source $pkg $version" "$(declare -f "build_$name")" \
        | sha256sum | cut -c1-16)
    entry=$cache/$name-${version//:/_}-$key
    if [[ ! -f $entry/stamp ]]; then
        # One build of an entry at a time, across clones: a second run waits here, then finds it made.
        exec {lock}>"$cache/.$name.lock"
        flock "$lock"
        if [[ ! -f $entry/stamp ]]; then
            work=$cache/.work-$name-$key
            # What a run cut short left (of this entry or another of this library): fetched again, built again.
            rm -rf "$cache/.work-$name-"* "$entry"
            mkdir -p "$work"
            local source
            source=$(fetch "$pkg" "$version" "$work/src")
            "build_$name" "$source" "$work/out" "$work"
            printf 'emscripten %s\nsource %s %s\nkey %s\n' "$emscripten_version" "$pkg" "$version" "$key" \
                >"$work/out/stamp"
            mv -T "$work/out" "$entry"
            rm -rf "$work"
        fi
        exec {lock}>&-
    fi
    [[ -L $prefix/$name || ! -e $prefix/$name ]] || rm -rf "${prefix:?}/$name"
    ln -sfn "$entry" "$prefix/$name"
}

library sdl2 libsdl2
library bullet bullet
# The version the desktop build links; a security update's source is not always on the mirror.
library zlib zlib "$(dpkg-query -W -f='${Version}' zlib1g-dev 2>/dev/null || true)"
library imgui imgui

# Header-only libraries, each in a folder of its own: the host's /usr/include must not mix into the
# browser's system headers.
mkdir -p "$prefix/include"
for lib in glm fast_float; do
    [[ -d $prefix/include/$lib ]] || cp -r "/usr/include/$lib" "$prefix/include/$lib"
done
[[ -f $prefix/include/stb/stb_image_write.h ]] || { mkdir -p "$prefix/include/stb" && cp /usr/include/stb/stb_image_write.h "$prefix/include/stb/"; }

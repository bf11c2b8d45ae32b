#!/usr/bin/env bash
# The browser build: ./vanta web runs this. It fetches the sources of the libraries the engine
# layer links from Debian's archive (through an apt configuration of its own below build/web,
# never the machine's), builds them with Emscripten once, then builds the game into
# the page (build/web/index.html and its files) and build/web/vanta.js + vanta.wasm for Node.js.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
WEB="$ROOT/build/web"
DEPS="$WEB/deps"
JOBS="${VANTA_JOBS:-$(nproc 2>/dev/null || echo 2)}"
export NODE_PATH=/usr/share/nodejs   # Emscripten's tools find acorn there on Debian
mkdir -p "$DEPS/src" "$DEPS/lib" "$DEPS/include"

# --- the libraries' sources, from Debian's archive ---------------------------------------------
APT_DIR="$DEPS/apt"
PACKAGES=(bullet sqlite3 libsdl2 imgui)
fetch_sources() {
    # Each package once: a cache from before a package was added fetches only what it lacks.
    local missing=() name
    for name in "${PACKAGES[@]}"; do
        compgen -G "$DEPS/src/${name}_*.orig.tar.*" >/dev/null || missing+=("$name")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    mkdir -p "$APT_DIR/lists/partial" "$APT_DIR/cache/archives/partial"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
        > "$APT_DIR/sources.list"
    local apt=(-o Dir::Etc::SourceList="$APT_DIR/sources.list" -o Dir::Etc::SourceParts=/dev/null
               -o Dir::State::Lists="$APT_DIR/lists" -o Dir::Cache="$APT_DIR/cache"
               -o APT::Sandbox::User="$(id -un)" -o Debug::NoLocking=1)
    echo "vanta web: fetching the sources of ${missing[*]} from Debian's archive" >&2
    apt-get "${apt[@]}" update >/dev/null
    (cd "$DEPS/src" && apt-get "${apt[@]}" source --download-only "${missing[@]}" >/dev/null)
}

build_bullet() {
    [ -f "$DEPS/lib/libbullet.a" ] && return 0
    echo "vanta web: building the physics library" >&2
    local src="$DEPS/src/bullet"
    rm -rf "$src" && mkdir -p "$src" && tar xf "$DEPS"/src/bullet_*.orig.tar.xz -C "$src" --strip-components=1
    local obj="$DEPS/obj/bullet"
    rm -rf "$obj" && mkdir -p "$obj"
    (cd "$src" && find src/LinearMath src/BulletCollision src/BulletDynamics -name '*.cpp' | sort |
        xargs -P "$JOBS" -I{} sh -c 'em++ -O2 -mtail-call -fwasm-exceptions -Isrc -c "$1" -o "$2/$(echo "$1" | tr / _).o"' _ {} "$obj")
    emar rcs "$DEPS/lib/libbullet.a" "$obj"/*.o
    rm -rf "$DEPS/include/bullet" && cp -r "$src/src" "$DEPS/include/bullet"
}

build_sqlite() {
    [ -f "$DEPS/lib/libsqlite3.a" ] && return 0
    echo "vanta web: building the store's database" >&2
    local src="$DEPS/src/sqlite3"
    rm -rf "$src" && mkdir -p "$src" && tar xf "$DEPS"/src/sqlite3_*.orig.tar.xz -C "$src" --strip-components=1
    mkdir -p "$src/bld"
    # The one-file form of the library is made by its own build (which needs tclsh).
    (cd "$src/bld" && ../configure --disable-tcl >/dev/null && make sqlite3.c >/dev/null)
    emcc -O2 -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -c "$src/bld/sqlite3.c" -o "$DEPS/obj-sqlite3.o"
    emar rcs "$DEPS/lib/libsqlite3.a" "$DEPS/obj-sqlite3.o"
    cp "$src/bld/sqlite3.h" "$DEPS/include/"
}

build_sdl2() {
    [ -f "$DEPS/lib/libSDL2.a" ] && return 0
    echo "vanta web: building the window and input library" >&2
    local src="$DEPS/src/sdl2"
    rm -rf "$src" && mkdir -p "$src" && tar xzf "$DEPS"/src/libsdl2_*.orig.tar.gz -C "$src" --strip-components=1
    # Its own build knows the browser (no threads, the page's canvas, audio and gamepads).
    emcmake cmake -S "$src" -B "$src/bld" -DCMAKE_BUILD_TYPE=Release -DSDL_SHARED=OFF -DSDL_STATIC=ON \
        -DSDL_TEST=OFF -DCMAKE_INSTALL_PREFIX="$DEPS/sdl2" >/dev/null
    cmake --build "$src/bld" -j"$JOBS" >/dev/null
    cmake --install "$src/bld" >/dev/null
    rm -rf "$DEPS/include/SDL2" && cp -r "$DEPS/sdl2/include/SDL2" "$DEPS/include/SDL2"
    cp "$DEPS/sdl2/lib/libSDL2.a" "$DEPS/lib/"
}

build_imgui() {
    [ -f "$DEPS/lib/libimgui.a" ] && return 0
    echo "vanta web: building the widget library" >&2
    local src="$DEPS/src/imgui"
    rm -rf "$src" && mkdir -p "$src" && tar xf "$DEPS"/src/imgui_*.orig.tar.xz -C "$src" --strip-components=1
    local obj="$DEPS/obj/imgui" f
    rm -rf "$obj" && mkdir -p "$obj"
    # The library and the two backends the desktop's package carries: SDL2 and OpenGL 3, the
    # latter on OpenGL ES 3 (WebGL 2) here.
    for f in imgui imgui_draw imgui_tables imgui_widgets imgui_demo backends/imgui_impl_sdl backends/imgui_impl_opengl3; do
        em++ -O2 -fwasm-exceptions -DIMGUI_IMPL_OPENGL_ES3 -I"$src" -I"$DEPS/include/SDL2" -c "$src/$f.cpp" \
            -o "$obj/$(basename "$f").o" &
    done
    wait
    emar rcs "$DEPS/lib/libimgui.a" "$obj"/*.o
    rm -rf "$DEPS/include/imgui" && mkdir -p "$DEPS/include/imgui/backends"
    cp "$src"/imgui.h "$src"/imconfig.h "$DEPS/include/imgui/"
    cp "$src"/backends/imgui_impl_sdl.h "$src"/backends/imgui_impl_opengl3.h "$DEPS/include/imgui/backends/"
}

header_only() {
    # The header-only libraries come from the machine's Debian packages, by name, so that no
    # other header of the machine's own C library is seen by the browser's compiler.
    local name
    for name in glm nlohmann boost stb; do ln -sfn "/usr/include/$name" "$DEPS/include/$name"; done
}

fetch_sources
build_bullet
build_sqlite
build_sdl2
build_imgui
header_only

echo "vanta web: building the game" >&2
emcmake cmake -S "$ROOT/tools/web" -B "$WEB/cmake" -DVANTA_WEB_DEPS="$DEPS" >/dev/null
cmake --build "$WEB/cmake" -j"$JOBS" >&2
cp "$WEB/cmake/vanta.js" "$WEB/cmake/vanta.wasm" "$WEB/cmake/vanta-page.js" "$WEB/cmake/vanta-page.wasm" \
   "$WEB/cmake/vanta-page.data" "$WEB/"
cp "$ROOT/tools/web/index.html" "$WEB/"
# A gzip'd copy of each of the page's files, which the server sends to a browser that takes it.
for f in index.html vanta-page.js vanta-page.wasm vanta-page.data; do gzip -6 -k -f -n "$WEB/$f"; done
echo "vanta web: build/web/index.html with vanta-page.js, .wasm and .data ($(du -ck "$WEB"/vanta-page.* --exclude='*.gz' | tail -1 | cut -f1) KiB, $(du -ck "$WEB"/*.gz | tail -1 | cut -f1) KiB gzip'd): ./vanta web --serve" >&2
echo "vanta web: build/web/vanta.js and vanta.wasm ($(du -k "$WEB/vanta.wasm" | cut -f1) KiB); run: node build/web/vanta.js race --headless" >&2

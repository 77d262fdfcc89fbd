#!/usr/bin/env bash
# The game in a browser. `bash scripts/web.sh` builds it for the web into build/web/ (the page,
# the WebAssembly module and the asset pack laid out for fetching) and serves it on a loopback
# port; `bash scripts/web.sh build` only builds; `bash scripts/web.sh test` builds and runs the
# web suite in headless Chromium; `bash scripts/web.sh bench` measures how fast the page draws
# against the optimised native program; `bash scripts/web.sh serve` serves what was built.
#
# The libraries the renderer needs are cross-built with emcc from Debian's source packages into
# build/web-deps/ once and kept there between builds.
set -Eeuo pipefail
# A command that fails stops the script; say which, so a stop is never silent.
trap 'printf "web: stopped at line %s: %s\n" "$LINENO" "$BASH_COMMAND" >&2' ERR

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
mode="${1:-serve-built}"
out="$root/build/web"
deps="$root/build/web-deps"
jobs="${WEB_JOBS:-4}"

say() { printf 'web: %s\n' "$*" >&2; }
die() { say "$*"; exit 1; }

# ---- Packages --------------------------------------------------------------------------------

# What every build needs, and scripts/packages/web/web.txt.
need_packages() {
    source "$root/scripts/deps.sh"
    zelvora_install_deps web
}

# apt-get source needs deb-src lines; where there are none they are added for the same mirror and
# suites the binary lines of the main archive use: those of debian.sources (cloud images), else
# of the one-line /etc/apt/sources.list (the installer's), else Debian's own mirror.
ensure_sources() {
    if apt-get source --print-uris zlib >/dev/null 2>&1; then return; fi
    [[ $(id -u) -eq 0 ]] || die "apt-get source needs deb-src lines in /etc/apt/sources.list.d (run once as root)"
    local list=/etc/apt/sources.list.d/zelvora-web-src.sources
    local uri="" suites="" deb822=/etc/apt/sources.list.d/debian.sources oneline=/etc/apt/sources.list
    if [[ -f "$deb822" ]]; then
        uri=$(awk '/^URIs:/ {print $2; exit}' "$deb822")
        suites=$(awk '/^Suites:/ {$1 = ""; print substr($0, 2); exit}' "$deb822")
    elif [[ -f "$oneline" ]]; then
        uri=$(sed -E 's/\[[^]]*\]//' "$oneline" | awk '$1 == "deb" && $2 !~ /security/ {print $2; exit}')
        suites=$(sed -E 's/\[[^]]*\]//' "$oneline" | awk -v u="$uri" '$1 == "deb" && $2 == u {printf "%s%s", sep, $3; sep = " "}')
    fi
    [[ -n "$uri" && -n "$suites" ]] || { uri=http://deb.debian.org/debian; suites="bookworm bookworm-updates"; }
    say "adding deb-src lines for $uri ($suites) to $list"
    cat > "$list" <<SRC
Types: deb-src
URIs: $uri
Suites: $suites
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    apt-get update -qq
    apt-get source --print-uris zlib >/dev/null 2>&1 || die "apt-get source still fails after adding $list"
}

# ---- The cross-built libraries ---------------------------------------------------------------

# Unpacks Debian's source package $1 into $deps/src/$1 (once). Where the mirror lacks the Debian
# diff, the upstream tarball alone is used: the diffs of these packages patch packaging only.
fetch_source() {
    local pkg="$1" dir="$deps/src/$1"
    [[ -f "$dir/.unpacked" ]] && { echo "$dir"; return; }
    rm -rf "$dir" "$deps/dl/$pkg"
    mkdir -p "$deps/dl/$pkg" "$deps/src"
    ( cd "$deps/dl/$pkg" && apt-get source --download-only "$pkg" >log 2>&1 ) || say "apt-get source $pkg: some files missing (see $deps/dl/$pkg/log)"
    local dsc unpacked=""
    dsc=$(ls "$deps/dl/$pkg"/*.dsc 2>/dev/null | head -1 || true)
    if [[ -n "$dsc" ]] && ( cd "$deps/dl/$pkg" && dpkg-source --no-check -x "$(basename "$dsc")" tree >>log 2>&1 ); then
        unpacked="$deps/dl/$pkg/tree"
    else
        local orig
        orig=$(ls "$deps/dl/$pkg"/*.orig.tar.* 2>/dev/null | grep -v '\.asc$' | grep -v -- '-ft2' | head -1 || true)
        [[ -n "$orig" ]] || die "no source for $pkg (see $deps/dl/$pkg/log)"
        say "$pkg: Debian's diff is not on the mirror; building the upstream tarball $(basename "$orig")"
        mkdir -p "$deps/dl/$pkg/tree"
        tar xf "$orig" -C "$deps/dl/$pkg/tree" --strip-components=1
        unpacked="$deps/dl/$pkg/tree"
    fi
    mv "$unpacked" "$dir"
    touch "$dir/.unpacked"
    echo "$dir"
}

build_deps() {
    local prefix="$deps/prefix"
    mkdir -p "$prefix"
    # Wasm SIMD: every browser the page is for has it, and the compiler vectorises loops with it.
    local cflags="-O3 -msimd128"
    local src
    # A library is built again when the flags it was built with change.
    built() { [[ -f "$deps/$1.done" && "$(cat "$deps/$1.done")" == "$cflags" ]]; }
    mark() { printf '%s' "$cflags" > "$deps/$1.done"; }
    if ! built zlib; then
        src=$(fetch_source zlib)
        say "zlib"
        ( cd "$src" && CFLAGS="$cflags" emconfigure ./configure --static --prefix="$prefix" >"$deps/zlib.log" 2>&1 &&
          emmake make -j"$jobs" install >>"$deps/zlib.log" 2>&1 ) || die "zlib failed: $deps/zlib.log"
        mark zlib
    fi
    if ! built libpng; then
        src=$(fetch_source libpng1.6)
        say "libpng"
        ( emcmake cmake -S "$src" -B "$deps/build/libpng" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_C_FLAGS="$cflags" -DCMAKE_INSTALL_PREFIX="$prefix" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
            -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" -DM_LIBRARY="" &&
          cmake --build "$deps/build/libpng" -j"$jobs" && cmake --install "$deps/build/libpng" ) >"$deps/libpng.log" 2>&1 ||
            die "libpng failed: $deps/libpng.log"
        mark libpng
    fi
    if ! built pixman-simd; then
        src=$(fetch_source pixman)
        say "pixman"
        # Its SSE2 paths on WebAssembly's vector instructions (Emscripten translates the
        # intrinsics), chosen without asking the processor: web/patches/pixman-wasm-simd.patch.
        if [[ ! -f "$src/.wasm-simd-patched" ]]; then
            patch -d "$src" -p1 < "$root/web/patches/pixman-wasm-simd.patch" >/dev/null || die "the pixman patch does not apply"
            touch "$src/.wasm-simd-patched"
        fi
        ( cd "$src" && make distclean >/dev/null 2>&1 || true
          CFLAGS="$cflags" SSE2_CFLAGS="-msse2 -msimd128 -I$root/web/patches/include" \
          emconfigure ./configure --host=wasm32-unknown-emscripten --prefix="$prefix" \
              --enable-static --disable-shared --disable-openmp --disable-gtk --disable-libpng --disable-timers \
              --disable-mmx --enable-sse2 --disable-ssse3 --disable-vmx --disable-arm-simd --disable-arm-neon \
              --disable-arm-a64-neon --disable-arm-iwmmxt --disable-mips-dspr2 --disable-loongson-mmi >"$deps/pixman.log" 2>&1 &&
          emmake make -C pixman -j"$jobs" install >>"$deps/pixman.log" 2>&1 &&
          mkdir -p "$prefix/lib/pkgconfig" && cp pixman-1.pc "$prefix/lib/pkgconfig/" ) || die "pixman failed: $deps/pixman.log"
        mark pixman-simd
    fi
    if ! built freetype; then
        src=$(fetch_source freetype)
        say "freetype"
        ( emcmake cmake -S "$src" -B "$deps/build/freetype" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_C_FLAGS="$cflags" -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_HARFBUZZ=ON \
            -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON \
            -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" &&
          cmake --build "$deps/build/freetype" -j"$jobs" && cmake --install "$deps/build/freetype" ) >"$deps/freetype.log" 2>&1 ||
            die "freetype failed: $deps/freetype.log"
        mark freetype
    fi
    if ! built harfbuzz; then
        src=$(fetch_source harfbuzz)
        say "harfbuzz"
        ( emcmake cmake -S "$src" -B "$deps/build/harfbuzz" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_CXX_FLAGS="$cflags" -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DHB_HAVE_FREETYPE=ON -DHB_HAVE_GLIB=OFF \
            -DHB_HAVE_ICU=OFF -DHB_HAVE_GOBJECT=OFF -DHB_BUILD_UTILS=OFF -DHB_BUILD_SUBSET=OFF -DHB_BUILD_TESTS=OFF \
            -DCMAKE_PREFIX_PATH="$prefix" -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a" \
            -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2" &&
          cmake --build "$deps/build/harfbuzz" -j"$jobs" && cmake --install "$deps/build/harfbuzz" ) >"$deps/harfbuzz.log" 2>&1 ||
            die "harfbuzz failed: $deps/harfbuzz.log"
        mark harfbuzz
    fi
}

# Debian's emscripten runs its optimiser on Node with acorn from the system's module folder.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# ---- The module and the page ------------------------------------------------------------------

# A native build of preset $1 and targets $2...; its output goes to build/web/native-$1.log, the
# end of which is shown when it fails.
native() {
    local preset="$1" log="$out/native-$1.log"
    shift
    mkdir -p "$out"
    { cmake --preset "$preset" && cmake --build --preset "$preset" -j"$jobs" --target "$@"; } >"$log" 2>&1 ||
        { tail -30 "$log" >&2; die "the native $preset build failed: $log"; }
}

# The native program and the stand-in pack it plays on: the page serves the same pack, and the
# web suite compares the page's event logs with the native program's.
build_native() {
    say "native build (the asset pack and zelvora, build/dev)"
    native dev zelvora asset_pack
}

# A subshell: the cross build's pkg-config setting must not reach the native builds after it.
build_module() (
    local prefix="$deps/prefix" cm="$out/cmake"
    say "module (emcc, $cm)"
    # The cross-built libraries only, never the build machine's.
    export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH=""
    if [[ ! -f "$cm/CMakeCache.txt" ]]; then
        emcmake cmake -S "$root/web" -B "$cm" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=BOTH -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=BOTH \
            -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=BOTH >"$out/configure.log" 2>&1 ||
            { tail -30 "$out/configure.log" >&2; die "configure failed: $out/configure.log"; }
    fi
    cmake --build "$cm" -j"$jobs" --target zelvora_web >"$out/build.log" 2>&1 ||
        { grep -E "error|Error" "$out/build.log" | head -30 >&2; die "build failed: $out/build.log"; }
)

# build/web/: the page, the module, and the pack and manifest as files to fetch, with an index of
# them (the module's file system lists every file from the start and fetches each when opened).
lay_out() {
    local site="$out/site"
    mkdir -p "$site"
    cp "$out/cmake/zelvora.js" "$out/cmake/zelvora.wasm" "$site/"
    cp "$root"/web/page/* "$site/"
    rm -rf "$site/assets"
    mkdir -p "$site/assets"
    # Links, not copies: the pack is hundreds of files, rebuilt by the native build.
    ln -sfn "$root/build/dev/assets/pack" "$site/assets/pack"
    ln -sfn "$root/assets/manifest" "$site/assets/manifest"
    python3 "$root/web/tools/pack_index.py" --mount "$root/assets" --root "$site/assets" pack manifest > "$site/index.json"
    # What the title screen opens, fetched behind the progress bar before the game starts: found
    # by playing the module under Node until the title screen stands.
    node --no-experimental-fetch "$root/web/tools/first_screen.mjs" "$site" > "$site/first.json.tmp" &&
        mv "$site/first.json.tmp" "$site/first.json" || die "listing the first screen's files failed"
    say "module: $(stat -c %s "$site/zelvora.wasm") bytes wasm, $(stat -c %s "$site/zelvora.js") bytes js; first screen: $(python3 -c "import json,sys; d=json.load(open(sys.argv[1])); print(len(d['files']), 'files,', d['bytes'], 'bytes')" "$site/first.json")"
}

# What the web suite and the benchmark drive the browser with: puppeteer-core and what it needs,
# from the npm registry, at the versions web/package-lock.json pins, in build/web/node (installed
# again when the lock changes). npm comes from Debian where the machine has no npm of its own.
need_suite() {
    if ! command -v npm >/dev/null; then
        source "$root/scripts/deps.sh"
        zelvora_install_deps web/suite
    fi
    local dir="$out/node"
    if ! cmp -s "$root/web/package-lock.json" "$dir/package-lock.json" || [[ ! -d "$dir/node_modules/puppeteer-core" ]]; then
        say "installing the web suite's npm packages (web/package-lock.json) into $dir"
        rm -rf "$dir"
        mkdir -p "$dir"
        cp "$root/web/package.json" "$root/web/package-lock.json" "$dir/"
        ( cd "$dir" && npm ci --no-audit --no-fund --loglevel=error >"$dir/install.log" 2>&1 ) ||
            { tail -20 "$dir/install.log" >&2; die "npm ci failed: $dir/install.log"; }
    fi
}

serve() {
    say "serving $out/site"
    exec node "$root/web/tools/serve.mjs" "$out/site" "${WEB_PORT:-8029}"
}

build_all() { need_packages; ensure_sources; build_deps; build_native; mkdir -p "$out"; build_module; lay_out; }

case "$mode" in
    deps) need_packages; ensure_sources; build_deps ;;
    build) build_all ;;
    serve) serve ;;
    serve-built) build_all; serve ;;
    test | bench)
        build_all
        need_suite
        # The optimised native program, which the page's speed is measured against.
        say "native optimised build (zelvora, build/release)"
        native release zelvora
        if [[ "$mode" == test ]]; then
            node --no-experimental-fetch --test-reporter=tap "$root/web/tests/web_test.mjs" "$out/site" \
                "$root/build/dev/zelvora"
        else
            node --no-experimental-fetch "$root/web/bench/frame_speed.mjs" "$out/site" "$root/build/release/zelvora" \
                "$root/build/dev/assets/pack"
        fi ;;
    *) die "unknown mode '$mode' (build, serve, test, bench)" ;;
esac

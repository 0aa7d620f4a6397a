#!/usr/bin/env bash
# Builds the web release on this Debian machine:
#   build-web/ringcall-<version>-web/      the folder any static web server serves
#   build-web/ringcall-<version>-web.zip   the same folder, zipped
# For each program P: P.js and P.wasm (its code), P.data and P.data.js (a data
# package holding exactly P's sounds, mounted at /ringcall), P.html; and the
# start page index.html, guide.html, ringcall.js and ringcall.css.
#
#   tools/build-web.sh [--build DIR] [--pack DIR] [--bench]
#
#   --build DIR  where everything is built and cached (default: build-web)
#   --pack DIR   a folder holding the generated sound pack (for example a
#                native build's bin/); without it the pack is generated here
#   --bench      also build the real host's wait benchmark, into
#                DIR/release/bench/, for bench/web/measure.mjs
#
# SDL2 comes from Debian's source package of the version the Linux build uses
# (apt needs a deb-src entry: tools/setup-debian.sh adds one) and is built
# once with emscripten as a static library, its configure seeded from
# cmake/sdl2-emscripten-cache.cmake; a rebuild with nothing changed reuses it
# and the web build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-web
pack=""
bench=0
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$(mkdir -p "$2" && cd "$2" && pwd); shift 2 ;;
    --pack) pack=$(cd "$2" && pwd); shift 2 ;;
    --bench) bench=1; shift ;;
    *) echo "usage: $0 [--build DIR] [--pack DIR] [--bench]" >&2; exit 2 ;;
  esac
done
jobs=$(nproc 2>/dev/null || echo 2)
mkdir -p "$build"
for tool in emcmake emcc node zip; do
  command -v "$tool" >/dev/null || { echo "build-web: $tool is missing (tools/setup-debian.sh installs it)" >&2; exit 1; }
done
packager=$(dirname "$(readlink -f "$(command -v emcc)")")/tools/file_packager.py
[ -f "$packager" ] || packager=/usr/share/emscripten/tools/file_packager.py
[ -f "$packager" ] || { echo "build-web: emscripten's file_packager.py is missing" >&2; exit 1; }
# Debian's emscripten runs on the machine's node, which may not be Debian's:
# it finds its modules here. Node 18 and later fetch by themselves, which the
# emscripten output of this version mistakes for a browser.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
node=(node --no-experimental-fetch)
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
# The SDL subsystems the programs do not use, as in the Windows build.
source "$root/tools/sdl2-options.sh"

# SDL2: the source of the exact version the Linux build links.
sdl_version=$(dpkg-query -W -f='${Version}' libsdl2-dev 2>/dev/null || true)
[ -n "$sdl_version" ] || { echo "build-web: libsdl2-dev is not installed (tools/setup-debian.sh installs it)" >&2; exit 1; }
sdl=$build/sdl2
sdl_prefix=$sdl/prefix
sdl_stamp="$sdl_version ${sdl2_options[*]}"
if [ "$(cat "$sdl/built-version" 2>/dev/null)" != "$sdl_stamp" ]; then
  rm -rf "$sdl"
  mkdir -p "$sdl/fetch"
  echo "build-web: fetching Debian's SDL2 source $sdl_version"
  (cd "$sdl/fetch" && apt-get source -qq "libsdl2=$sdl_version" >"$sdl/fetch.log" 2>&1) || {
    cat "$sdl/fetch.log" >&2
    echo "build-web: apt-get source failed: apt needs a deb-src entry (tools/setup-debian.sh adds one)" >&2
    exit 1
  }
  source_dir=$(find "$sdl/fetch" -mindepth 1 -maxdepth 1 -type d -name 'libsdl2-*' | head -n 1)
  echo "build-web: building SDL2 for the web (static)"
  # SDL's configure checks take minutes under emscripten; their answers for
  # emscripten are seeded from the cache file.
  emcmake cmake -C "$root/cmake/sdl2-emscripten-cache.cmake" -S "$source_dir" -B "$sdl/build" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$sdl_prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON \
    -DSDL_TEST=OFF "${sdl2_options[@]}" "${launcher[@]}" >"$sdl/configure.log"
  cmake --build "$sdl/build" -j "$jobs" >"$sdl/build.log"
  cmake --install "$sdl/build" >"$sdl/install.log"
  rm -rf "$sdl/fetch" "$sdl/build"
  echo "$sdl_stamp" >"$sdl/built-version"
fi

# The sound pack: the Linux build's generator makes it; the files are the same everywhere.
if [ -z "$pack" ]; then
  cmake -S "$root" -B "$build/native" -DCMAKE_BUILD_TYPE=Release -DRINGCALL_TESTS=OFF \
    -DRINGCALL_BENCHMARKS=OFF -DRINGCALL_SOUND_PACK=ON "${launcher[@]}" >/dev/null
  cmake --build "$build/native" -j "$jobs" --target sound_pack
  pack=$build/native/bin
fi

# The programs, and the helper that prints their sound lists.
emcmake cmake -S "$root" -B "$build/release" -DCMAKE_BUILD_TYPE=Release \
  -DSDL2_DIR="$sdl_prefix/lib/cmake/SDL2" -DRINGCALL_TESTS=OFF \
  -DRINGCALL_BENCHMARKS=$([ "$bench" -eq 1 ] && echo ON || echo OFF) \
  -DRINGCALL_SOUND_PACK=OFF "${launcher[@]}" >/dev/null
targets=(korlu vennor draxil korlusounds duophon sound_list)
[ "$bench" -eq 1 ] && targets+=(realhost_wait_bench)
cmake --build "$build/release" -j "$jobs" --target "${targets[@]}"
bin=$build/release/bin

version=$(sed -n 's/^project(ringcall VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
name=ringcall-$version-web
out=$build/$name
rm -rf "$out" "$build/$name.zip"
mkdir -p "$out"
for program in korlu vennor draxil korlusounds duophon; do
  cp "$bin/$program.js" "$bin/$program.wasm" "$out/"
  # The data package: exactly the program's sound list, at /ringcall.
  files=()
  while IFS= read -r sound; do
    [ -f "$pack/$sound" ] || { echo "build-web: $program's sound $sound is not in $pack" >&2; exit 1; }
    files+=(--preload "$pack/$sound@/ringcall/$sound")
  done < <("${node[@]}" "$bin/sound_list.js" "$program")
  (cd "$out" && python3 "$packager" "$program.data" "${files[@]}" --js-output="$program.data.js" >/dev/null 2>"$build/packager.log") || {
    cat "$build/packager.log" >&2
    exit 1
  }
done

# The pages, last.
if [ -x "$root/web/make-pages.sh" ]; then
  "$root/web/make-pages.sh" "$out" "$version"
else
  echo "build-web: web/make-pages.sh is not there yet; the folder has no pages"
fi
(cd "$build" && zip -qr -X "$name.zip" "$name")
ls "$build/$name.zip"

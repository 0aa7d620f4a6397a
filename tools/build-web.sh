#!/usr/bin/env bash
# Builds the web release on this Debian machine:
#   build-web/ringcall-<version>-web/      the folder any static web server serves
#   build-web/ringcall-<version>-web.zip   the same folder, zipped
# For each program P: P.js and P.wasm.gz (its code), P.data.gz and P.data.js (a
# data package holding exactly P's sounds, mounted at /ringcall), P.html. The
# code and the package are there only gzipped: the page fetches them so and
# gunzips them itself (web/gunzip.js), so that a visit downloads them
# compressed from any server; a browser without DecompressionStream gunzips
# them with pako (pako_inflate.min.js from Debian's node-pako, its licence
# beside it). Then the sound output every program shares (ringcall-sound.js,
# ringcall-mixer-processor.js, ringcall-mixer.wasm); the start page
# index.html, guide.html, ringcall.js, gunzip.js and ringcall.css; and what
# makes it an app (web/make_pages.py): the manifest, its icons, the service
# worker sw.js, app.js, storage.js, and save_check.js/.wasm
# (the save file check).
#
#   tools/build-web.sh [--build DIR] [--pack DIR] [--bench]
#
#   --build DIR  where everything is built and cached (default: build-web)
#   --pack DIR   a folder holding the generated sound pack (for example a
#                native build's bin/); without it the pack is generated here
#   --bench      also build the real host's wait benchmark and the decoding
#                one, into DIR/release/bench/, for bench/web/measure.mjs
#
# SDL2 comes from Debian's source package of the version the Linux build uses
# (apt needs a deb-src entry: tools/setup-debian.sh adds one) and is built
# once with emscripten as a static library, its configure seeded from
# cmake/sdl2-emscripten-cache.cmake; a rebuild with nothing changed reuses it
# and the web build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tools/release-build.sh"
release_arguments "$0" "$root/build-web" "$@"
for tool in emcmake emcc node zip; do
  command -v "$tool" >/dev/null || { echo "build-web: $tool is missing (tools/setup-debian.sh installs it)" >&2; exit 1; }
done
# pako, which gunzips the code and data packages where the browser cannot.
pako=/usr/share/nodejs/pako/dist/pako_inflate.min.js
pako_licence=/usr/share/doc/node-pako/copyright
if [ ! -f "$pako" ] || [ ! -f "$pako_licence" ]; then
  echo "build-web: $pako or its licence is missing: the package node-pako (tools/setup-debian.sh installs it)" >&2
  exit 1
fi
packager=$(dirname "$(readlink -f "$(command -v emcc)")")/tools/file_packager.py
[ -f "$packager" ] || packager=/usr/share/emscripten/tools/file_packager.py
[ -f "$packager" ] || { echo "build-web: emscripten's file_packager.py is missing" >&2; exit 1; }
# Debian's emscripten runs on the machine's node, which may not be Debian's:
# it finds its modules here. Node 18 and later fetch by themselves, which the
# emscripten output of this version mistakes for a browser.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
node=(node --no-experimental-fetch)

# SDL's configure checks take minutes under emscripten; their answers for
# emscripten are seeded from the cache file.
sdl2_from_debian_source build-web "for the web" emcmake cmake -C "$root/cmake/sdl2-emscripten-cache.cmake"
# The sound pack: the Linux build's generator makes it; the files are the same everywhere.
sound_pack_or_generate

# The programs, and the helper that prints their sound lists.
emcmake cmake -S "$root" -B "$build/release" -DCMAKE_BUILD_TYPE=Release \
  -DSDL2_DIR="$sdl_prefix/lib/cmake/SDL2" -DRINGCALL_TESTS=OFF \
  -DRINGCALL_BENCHMARKS=$([ "$bench" -eq 1 ] && echo ON || echo OFF) \
  -DRINGCALL_SOUND_PACK=OFF "${launcher[@]}" >/dev/null
targets=(korlu vennor draxil korlusounds duophon sound_list ringcall_mixer_module save_check)
[ "$bench" -eq 1 ] && targets+=(realhost_wait_bench sound_decode_bench)
cmake --build "$build/release" -j "$jobs" --target "${targets[@]}"
bin=$build/release/bin

version=$(sed -n 's/^project(ringcall VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
name=ringcall-$version-web
out=$build/$name
rm -rf "$out" "$build/$name.zip"
mkdir -p "$out"
for program in korlu vennor draxil korlusounds duophon; do
  cp "$bin/$program.js" "$out/"
  # The data package: exactly the program's sound list, at /ringcall, each
  # sound as the program finds it: "bell.wav", or else the pack's bell.ogg.
  files=()
  while IFS= read -r sound; do
    file=$sound
    [ -f "$pack/$file" ] || file=${sound%.wav}.ogg
    [ -f "$pack/$file" ] || { echo "build-web: $program's sound $sound is not in $pack" >&2; exit 1; }
    files+=(--preload "$pack/$file@/ringcall/$file")
  done < <("${node[@]}" "$bin/sound_list.js" "$program")
  (cd "$out" && python3 "$packager" "$program.data" "${files[@]}" --js-output="$program.data.js" >/dev/null 2>"$build/packager.log") || {
    cat "$build/packager.log" >&2
    exit 1
  }
  # Only gzipped; -n: no name or time in the header, so the same build gives
  # the same bytes.
  gzip -9 -n "$out/$program.data"
  gzip -9 -n -c "$bin/$program.wasm" >"$out/$program.wasm.gz"
done
cp "$pako" "$out/pako_inflate.min.js"
cp "$pako_licence" "$out/pako_inflate.min.js.LICENSE.txt"

# The sound output on the browser's audio thread: the mixer's module, the
# processor that runs it, and the page's side that opens it.
web_platform=$root/runtime/platform/web
cp "$bin/ringcall-mixer.wasm" "$out/"
cp "$web_platform/mixer_processor.js" "$out/ringcall-mixer-processor.js"
cp "$web_platform/sound_output.js" "$out/ringcall-sound.js"

# The career games' save file check, which the pages run on a file the player loads.
cp "$bin/save_check.js" "$bin/save_check.wasm" "$out/"

# The pages, last.
if [ -x "$root/web/make-pages.sh" ]; then
  "$root/web/make-pages.sh" "$out" "$version"
else
  echo "build-web: web/make-pages.sh is not there yet; the folder has no pages"
fi
(cd "$build" && zip -qr -X "$name.zip" "$name")
ls "$build/$name.zip"

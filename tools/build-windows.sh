#!/usr/bin/env bash
# Builds the Windows release on this Debian machine:
#   build-windows/ringcall-<version>-windows-x64.zip
# with the five programs, the simulator, the sound pack and the player guide.
#
#   tools/build-windows.sh [--build DIR] [--pack DIR] [--bench]
#
#   --build DIR  where everything is built and cached (default: build-windows)
#   --pack DIR   a folder holding the generated sound pack (for example a
#                native build's bin/); without it the pack is generated here
#   --bench      also cross-build the real host's wait benchmark
#
# SDL2 comes from Debian's source package of the version the Linux build uses
# (apt needs a deb-src entry: tools/setup-debian.sh adds one) and is built
# once as a static library with the mingw-w64 toolchain, without the
# subsystems the programs never use (tools/sdl2-options.sh); a rebuild with
# nothing changed reuses it and the cross build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-windows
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
toolchain=$root/cmake/mingw-w64-x86_64.cmake
for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-gcc-posix; do
  command -v "$tool" >/dev/null || { echo "build-windows: $tool is missing (tools/setup-debian.sh installs it)" >&2; exit 1; }
done
. "$root/tools/sdl2-options.sh"
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi

# SDL2: the source of the exact version the Linux build links.
sdl_version=$(dpkg-query -W -f='${Version}' libsdl2-dev 2>/dev/null || true)
[ -n "$sdl_version" ] || { echo "build-windows: libsdl2-dev is not installed (tools/setup-debian.sh installs it)" >&2; exit 1; }
sdl=$build/sdl2
sdl_prefix=$sdl/prefix
# Rebuilt when the version or the options change.
sdl_built="$sdl_version ${sdl2_options[*]}"
if [ "$(cat "$sdl/built-version" 2>/dev/null)" != "$sdl_built" ]; then
  rm -rf "$sdl"
  mkdir -p "$sdl/fetch"
  echo "build-windows: fetching Debian's SDL2 source $sdl_version"
  (cd "$sdl/fetch" && apt-get source -qq "libsdl2=$sdl_version" >"$sdl/fetch.log" 2>&1) || {
    cat "$sdl/fetch.log" >&2
    echo "build-windows: apt-get source failed: apt needs a deb-src entry (tools/setup-debian.sh adds one)" >&2
    exit 1
  }
  source_dir=$(find "$sdl/fetch" -mindepth 1 -maxdepth 1 -type d -name 'libsdl2-*' | head -n 1)
  echo "build-windows: building SDL2 for Windows (static)"
  cmake -S "$source_dir" -B "$sdl/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$sdl_prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON "${sdl2_options[@]}" \
    "${launcher[@]}" >"$sdl/configure.log"
  cmake --build "$sdl/build" -j "$jobs" >"$sdl/build.log"
  cmake --install "$sdl/build" >"$sdl/install.log"
  rm -rf "$sdl/fetch" "$sdl/build"
  echo "$sdl_built" >"$sdl/built-version"
fi

# The sound pack: the Linux build's generator makes it; the files are the same on both systems.
if [ -z "$pack" ]; then
  cmake -S "$root" -B "$build/native" -DCMAKE_BUILD_TYPE=Release -DRINGCALL_TESTS=OFF \
    -DRINGCALL_BENCHMARKS=OFF -DRINGCALL_SOUND_PACK=ON "${launcher[@]}" >/dev/null
  cmake --build "$build/native" -j "$jobs" --target sound_pack
  pack=$build/native/bin
fi

# The programs, cross-built, and the zip.
cmake -S "$root" -B "$build/release" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DSDL2_DIR="$sdl_prefix/lib/cmake/SDL2" -DRINGCALL_PREBUILT_PACK="$pack" \
  -DRINGCALL_TESTS=OFF -DRINGCALL_BENCHMARKS=$([ "$bench" -eq 1 ] && echo ON || echo OFF) \
  -DRINGCALL_SOUND_PACK=OFF "${launcher[@]}" >/dev/null
cmake --build "$build/release" -j "$jobs"
(cd "$build/release" && cpack -G ZIP -B "$build" >/dev/null)
rm -rf "$build/_CPack_Packages"
ls "$build"/ringcall-*-windows-x64.zip

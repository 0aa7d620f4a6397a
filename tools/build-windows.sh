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
# subsystems the programs never use (tools/sdl2-options.sh), without its
# dynamic API and with each function in its own section, so that the link
# keeps only the SDL code the programs reach, and lean (SDL_LEAN_AND_MEAN:
# no surface blits, RLE, YUV or software renderer; the window is only ever
# filled with one colour); a rebuild with nothing changed reuses it and the
# cross build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tools/release-build.sh"
release_arguments "$0" "$root/build-windows" "$@"
toolchain=$root/cmake/mingw-w64-x86_64.cmake
for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-gcc-posix; do
  command -v "$tool" >/dev/null || { echo "build-windows: $tool is missing (tools/setup-debian.sh installs it)" >&2; exit 1; }
done
sdl2_from_debian_source build-windows "for Windows" --static-api --c-flags "-ffunction-sections -fdata-sections -DSDL_LEAN_AND_MEAN=1" \
  cmake -DCMAKE_TOOLCHAIN_FILE="$toolchain"
# The sound pack: the Linux build's generator makes it; the files are the same on both systems.
sound_pack_or_generate

# The programs, cross-built, and the zip.
cmake -S "$root" -B "$build/release" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DSDL2_DIR="$sdl_prefix/lib/cmake/SDL2" -DRINGCALL_PREBUILT_PACK="$pack" \
  -DRINGCALL_TESTS=OFF -DRINGCALL_BENCHMARKS=$([ "$bench" -eq 1 ] && echo ON || echo OFF) \
  -DRINGCALL_SOUND_PACK=OFF "${launcher[@]}" >/dev/null
cmake --build "$build/release" -j "$jobs"
(cd "$build/release" && cpack -G ZIP -B "$build" >/dev/null)
rm -rf "$build/_CPack_Packages"
ls "$build"/ringcall-*-windows-x64.zip

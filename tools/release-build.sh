# What the release builds that make their own SDL2 (tools/build-windows.sh,
# tools/build-web.sh) do alike. Sourced by them, after `root` is set:
#
#   release_arguments NAME DEFAULT_BUILD "$@"
#       reads [--build DIR] [--pack DIR] [--bench] into build, pack and bench
#       (NAME is the script's, for its usage line); sets jobs and launcher
#   sdl2_from_debian_source NAME WHAT [--static-api] [--c-flags FLAGS] CONFIGURE...
#       builds SDL2 from Debian's source of the version the Linux build links,
#       once per version and set of options, into $build/sdl2/prefix
#       (sdl_prefix); CONFIGURE is the cmake command that configures it for
#       the target, without -S and -B. --static-api turns SDL's dynamic API
#       off (its table names every SDL function, so a linker could drop none
#       of those the programs never call); --c-flags adds C compiler flags
#   sound_pack_or_generate
#       without --pack, generates the sound pack with a native build into
#       $build/native/bin; pack names the folder either way

. "$root/tools/sdl2-options.sh"

release_arguments() {
  local name=$1
  build=$2
  shift 2
  pack=""
  bench=0
  while [ $# -gt 0 ]; do
    case "$1" in
      --build) build=$(mkdir -p "$2" && cd "$2" && pwd); shift 2 ;;
      --pack) pack=$(cd "$2" && pwd); shift 2 ;;
      --bench) bench=1; shift ;;
      *) echo "usage: $name [--build DIR] [--pack DIR] [--bench]" >&2; exit 2 ;;
    esac
  done
  mkdir -p "$build"
  jobs=$(nproc 2>/dev/null || echo 2)
  launcher=()
  if command -v ccache >/dev/null; then launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
}

sdl2_from_debian_source() {
  local name=$1 what=$2
  shift 2
  local static_api=0 c_flags=""
  while [ $# -gt 0 ]; do
    case "$1" in
      --static-api) static_api=1; shift ;;
      --c-flags) c_flags=$2; shift 2 ;;
      *) break ;;
    esac
  done
  local version
  version=$(dpkg-query -W -f='${Version}' libsdl2-dev 2>/dev/null || true)
  [ -n "$version" ] || { echo "$name: libsdl2-dev is not installed (tools/setup-debian.sh installs it)" >&2; exit 1; }
  local sdl=$build/sdl2
  sdl_prefix=$sdl/prefix
  # Rebuilt when the version or the options change.
  local built="$version ${sdl2_options[*]}"
  [ "$static_api" -eq 1 ] && built+=" static-api"
  [ -n "$c_flags" ] && built+=" c-flags: $c_flags"
  [ "$(cat "$sdl/built-version" 2>/dev/null)" = "$built" ] && return 0
  rm -rf "$sdl"
  mkdir -p "$sdl/fetch"
  echo "$name: fetching Debian's SDL2 source $version"
  (cd "$sdl/fetch" && apt-get source -qq "libsdl2=$version" >"$sdl/fetch.log" 2>&1) || {
    cat "$sdl/fetch.log" >&2
    echo "$name: apt-get source failed: apt needs a deb-src entry (tools/setup-debian.sh adds one)" >&2
    exit 1
  }
  local source_dir
  source_dir=$(find "$sdl/fetch" -mindepth 1 -maxdepth 1 -type d -name 'libsdl2-*' | head -n 1)
  if [ "$static_api" -eq 1 ]; then
    # SDL refuses the switch from the command line: its header must say so,
    # ahead of the line that turns the dynamic API on by default.
    local dynapi=$source_dir/src/dynapi/SDL_dynapi.h
    local off='#define SDL_DYNAMIC_API 0  /* static only: the link keeps what the program calls */'
    sed -i "s|^#ifndef SDL_DYNAMIC_API\$|$off\\n&|" "$dynapi"
    grep -qxF "$off" "$dynapi" || { echo "$name: could not turn SDL's dynamic API off in $dynapi" >&2; exit 1; }
  fi
  local flags=()
  [ -n "$c_flags" ] && flags=(-DCMAKE_C_FLAGS="$c_flags")
  echo "$name: building SDL2 $what (static)"
  "$@" -S "$source_dir" -B "$sdl/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$sdl_prefix" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON "${sdl2_options[@]}" "${flags[@]}" "${launcher[@]}" >"$sdl/configure.log"
  cmake --build "$sdl/build" -j "$jobs" >"$sdl/build.log"
  cmake --install "$sdl/build" >"$sdl/install.log"
  rm -rf "$sdl/fetch" "$sdl/build"
  echo "$built" >"$sdl/built-version"
}

sound_pack_or_generate() {
  [ -n "$pack" ] && return 0
  cmake -S "$root" -B "$build/native" -DCMAKE_BUILD_TYPE=Release -DRINGCALL_TESTS=OFF \
    -DRINGCALL_BENCHMARKS=OFF -DRINGCALL_SOUND_PACK=ON "${launcher[@]}" >/dev/null
  cmake --build "$build/native" -j "$jobs" --target sound_pack
  pack=$build/native/bin
}

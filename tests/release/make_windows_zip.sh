#!/bin/sh
# Makes the Windows release with tools/build-windows.sh (reusing the pack this
# build generated) and unpacks the zip beside it, as a player would.
#   make_windows_zip.sh SOURCE WINDOWS_BUILD PACK ZIP CROSS_CXX UNZIP
source=$1 dir=$2 pack=$3 zip=$4 cross=$5 unzip=$6
if [ -z "$cross" ]; then
  echo "skipped: the mingw-w64 cross compiler (g++-mingw-w64-x86-64-posix) is not installed"
  exit 77
fi
if [ -z "$unzip" ]; then
  echo "skipped: unzip is not installed"
  exit 77
fi
mkdir -p "$dir"
if ! "$source/tools/build-windows.sh" --build "$dir" --pack "$pack" >"$dir/build.log" 2>&1; then
  tail -n 40 "$dir/build.log"
  exit 1
fi
rm -rf "$dir/unpacked"
"$unzip" -q "$zip" -d "$dir/unpacked" || exit 1
echo "made and unpacked $zip"

#!/bin/sh
# Makes the Debian package of the build in $1 into $2 with CPack.
#   make_debian_package.sh BUILD OUT DPKG
build=$1 out=$2 dpkg=$3
if [ -z "$dpkg" ]; then
  echo "skipped: dpkg is not installed, so no Debian package can be made"
  exit 77
fi
mkdir -p "$out"
rm -f "$out"/*.deb
cd "$build" || exit 1
if ! cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1; then
  tail -n 40 "$out/cpack.log"
  exit 1
fi
rm -rf "$out/_CPack_Packages"
ls "$out"/*.deb

#!/bin/sh
# Makes a fresh Wine prefix for the Windows release's tests, once per test run.
# Wine's own chatter goes to a log file beside it, not into the test log.
#   make_wine_prefix.sh PREFIX WINE XVFB_RUN
prefix=$1 wine=$2 xvfb=$3
if [ -z "$wine" ]; then
  echo "skipped: Wine is not installed (Debian package wine64)"
  exit 77
fi
if [ -z "$xvfb" ]; then
  echo "skipped: xvfb-run is not installed (Debian package xvfb)"
  exit 77
fi
rm -rf "$prefix"
mkdir -p "$(dirname "$prefix")"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
log="$prefix.log"
if ! timeout 300 "$xvfb" -a "$wine" wineboot -i >"$log" 2>&1; then
  tail -n 20 "$log"
  echo "wineboot failed or took more than 300 s"
  exit 1
fi
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=wineserver
timeout 60 "$wineserver" -w >>"$log" 2>&1
echo "Wine prefix ready: $prefix"

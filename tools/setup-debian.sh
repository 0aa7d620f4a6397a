#!/usr/bin/env bash
# Installs what Ringcall needs to build, generate its sound pack and run its
# tests on Debian 12. Runs apt-get only for packages that are missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git    # compiler and build
  libsdl2-dev                             # window, keyboard and sound device
  libgtest-dev libbenchmark-dev           # tests and benchmarks
  clang libclang-rt-14-dev                # the WAV fuzz target (libFuzzer)
  espeak-ng flite sox                     # the sound pack: voices (sox for checking by ear)
  python3 pocketsphinx pocketsphinx-en-us pocketsphinx-testdata  # the pack's intelligibility benchmark
  xvfb xauth xdotool                      # the real-host tests without a display: virtual display, typed keys
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup: run as root or install sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

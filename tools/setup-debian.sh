#!/usr/bin/env bash
# Installs what Ringcall needs to build, generate its sound pack, make its
# releases (the Debian package, the Windows zip and the web release) and run
# its tests on Debian 12. Runs apt-get only for what is missing, and `npm ci`
# for the web tests' driver only when its lock file changed.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git    # compiler and build
  libsdl2-dev                             # window, keyboard and sound device
  libstb-dev                              # the sound loader's Ogg Vorbis decoder (stb_vorbis, compiled from its source for every platform)
  libvorbis-dev                           # the sound pack's Ogg Vorbis encoder (libvorbisenc), and the tests' reference decoder (libvorbisfile)
  libx11-dev libspeechd-dev               # spoken reports and their box (speech-dispatcher's header; the library is opened at run time)
  libgtest-dev libbenchmark-dev           # tests and benchmarks
  libopenal-dev                           # the mixer benchmark's side-by-side run against OpenAL Soft
  clang libclang-rt-14-dev                # the WAV fuzz target (libFuzzer)
  clang-format clang-tidy                 # the tree's style (tools/format.sh) and its static checks (.clang-tidy)
  espeak-ng flite sox                     # the sound pack: voices (sox for checking by ear)
  festival festvox-us-slt-hts             # the sound pack: the guide's voice (festival's HTS voice of slt, understood best)
  python3 pocketsphinx pocketsphinx-en-us pocketsphinx-testdata  # the pack's intelligibility benchmark
  xvfb xauth xdotool                      # the real-host tests without a display: virtual display, typed keys
  libxtst-dev                             # the key-latency benchmark sends its keys through XTest
  g++-mingw-w64-x86-64-posix              # the Windows release: cross compiler (posix threads)
  dpkg-dev                                # SDL2's source package for Windows; the .deb's dependencies
  file zip unzip                          # packaging: the .deb (CPack) and the Windows zip
  desktop-file-utils                      # the install test checks the desktop entries with desktop-file-validate
  wine64                                  # the Windows release's tests
  emscripten                              # the web release: compiler, file packager (SDL2 is built from Debian's source)
  node-pako                               # the web release: pako_inflate.min.js, which gunzips the code and sounds where a browser has no DecompressionStream
  python3-markdown                        # the web release: the player guide as HTML
  chromium                                # the web release's tests: a real browser, driven headless by puppeteer-core
  firefox-esr                             # the web tests in Gecko (Firefox), through puppeteer-core over WebDriver BiDi
  webkit2gtk-driver                       # the web tests in WebKit (Safari's engine): WebKitGTK's MiniBrowser and WebKitWebDriver
  pulseaudio pulseaudio-utils             # the web tests' sound card: a null sink the browsers play to, recorded with parec
)

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi
as_root() {
  if [ ${#sudo[@]} -gt 0 ] && ! command -v sudo >/dev/null; then
    echo "setup: run as root or install sudo to: $*" >&2
    exit 1
  fi
  "${sudo[@]}" "$@"
}

# SDL2 for Windows is built from Debian's own source package, so apt needs a
# deb-src entry. It is made from the machine's Debian entries (those for this
# release's suites): the same archive addresses, suites and keys, for sources.
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
deb822_out=/etc/apt/sources.list.d/ringcall-deb-src.sources
classic_out=/etc/apt/sources.list.d/ringcall-deb-src.list

has_deb_src() {
  # A deb-src entry for this release, in either form, anywhere in apt's sources.
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && grep -Eq "^[[:space:]]*deb-src[[:space:]].*[[:space:]]${codename}([[:space:]]|$)" "$f" && return 0
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v want="$codename" '
      BEGIN { RS = ""; FS = "\n" }
      {
        src = 0; suite = 0; on = 1
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^Types:/ && $i ~ /[[:space:]]deb-src([[:space:]]|$)/) src = 1
          if ($i ~ /^Suites:/ && $i ~ ("[[:space:]]" want "([[:space:]]|$)")) suite = 1
          if ($i ~ /^Enabled:[[:space:]]*no/) on = 0
        }
        if (src && suite && on) found = 1
      }
      END { exit found ? 0 : 1 }' "$f" && return 0
  done
  return 1
}

deb_src_from_deb822() {
  # Each enabled stanza of Types deb for this release's suites, as a deb-src
  # stanza: every field kept (URIs, Suites, Components, Signed-By, ...).
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && [ "$f" != "$deb822_out" ] || continue
    awk -v want="$codename" '
      BEGIN { RS = ""; FS = "\n" }
      {
        deb = 0; suite = 0; on = 1; out = ""
        for (i = 1; i <= NF; i++) {
          line = $i
          if (line ~ /^#/) continue
          if (line ~ /^Types:/) { if (line ~ /[[:space:]]deb([[:space:]]|$)/) deb = 1; line = "Types: deb-src" }
          if (line ~ /^Suites:/ && line ~ ("[[:space:]]" want "(-[a-z]+)?([[:space:]]|$)")) suite = 1
          if (line ~ /^Enabled:[[:space:]]*no/) on = 0
          out = out line "\n"
        }
        if (deb && suite && on) printf "%s\n", out
      }' "$f"
  done
}

deb_src_from_classic() {
  # Each "deb [options] URI SUITE COMPONENTS" line for this release, as deb-src.
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && [ "$f" != "$classic_out" ] || continue
    sed -nE "s/^[[:space:]]*deb([[:space:]]+(\[[^]]*\][[:space:]]+)?[^[:space:]]+[[:space:]]+${codename}(-[a-z]+)?([[:space:]]|$))/deb-src\1/p" "$f"
  done
}

apt_updated=0
if [ -n "$codename" ] && ! has_deb_src; then
  stanzas=$(deb_src_from_deb822)
  lines=$(deb_src_from_classic)
  if [ -z "$stanzas$lines" ]; then
    echo "setup: found no Debian ${codename} entry in apt's sources to make a deb-src entry from" >&2
    exit 1
  fi
  if [ -n "$stanzas" ]; then printf '%s\n' "$stanzas" | as_root tee "$deb822_out" >/dev/null; fi
  if [ -n "$lines" ]; then printf '%s\n' "$lines" | as_root tee "$classic_out" >/dev/null; fi
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update -qq
  apt_updated=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  [ "$apt_updated" -eq 1 ] || as_root apt-get update -qq
  as_root apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The web tests' drivers (puppeteer-core and selenium-webdriver, pinned in
# tests/web/package-lock.json) where node and npm are installed; they drive
# the system's browsers and never download one. The web tests skip themselves
# without them.
web_tests=$(cd "$(dirname "$0")/../tests/web" && pwd)
if command -v node >/dev/null && command -v npm >/dev/null; then
  if ! cmp -s "$web_tests/package-lock.json" "$web_tests/node_modules/.ringcall-lock"; then
    (cd "$web_tests" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
    cp "$web_tests/package-lock.json" "$web_tests/node_modules/.ringcall-lock"
  fi
else
  echo "setup: node and npm are not installed: the web release's tests will be skipped" >&2
fi

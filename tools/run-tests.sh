#!/usr/bin/env bash
# Builds Ringcall twice, with warnings as errors, and runs every test in both
# builds: once optimised (with the sound pack and its checks, and the release
# tests: the Debian package, the Windows release cross-built and run under
# Wine, and the web release played in chromium),
# once under AddressSanitizer and UndefinedBehaviorSanitizer; in
# between, fuzzes the sound loader briefly. Works without a display or a sound
# card.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRINGCALL_WERROR=ON
cmake --build build -j "$jobs"
# The web release, from the same sources and the sound pack just made; the web
# tests in the build above play it in chromium. Where emcc is missing they skip
# themselves, saying so. RINGCALL_WEB=0 leaves it out (its first build takes
# about four minutes here, its tests about six).
if [ "${RINGCALL_WEB:-1}" = 0 ]; then
  echo "web release: not built (RINGCALL_WEB=0); its tests skip unless an earlier build is in build-web/"
elif command -v emcc >/dev/null 2>&1; then
  tools/build-web.sh --build build-web --pack build/bin
else
  echo "web release: not built (emcc is missing: tools/setup-debian.sh installs it), its tests are skipped"
fi
ctest --test-dir build --output-on-failure -j "$jobs"

# Thirty seconds of fuzzing the sound loader (WAV and Ogg Vorbis), where
# clang is installed; the corpus folder takes what it finds, tests/fuzz/corpus
# stays as committed.
if command -v clang++ >/dev/null 2>&1; then
  CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRINGCALL_FUZZ=ON \
    -DRINGCALL_SOUND_PACK=OFF -DRINGCALL_BENCHMARKS=OFF
  cmake --build build-fuzz -j "$jobs" --target sound_fuzzer
  mkdir -p build-fuzz/found
  ./build-fuzz/fuzz/sound_fuzzer build-fuzz/found tests/fuzz/corpus -max_total_time=30 \
    -artifact_prefix=build-fuzz/ -print_final_stats=1
fi

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DRINGCALL_SANITIZE=ON -DRINGCALL_WERROR=ON \
  -DRINGCALL_SOUND_PACK=OFF -DRINGCALL_BENCHMARKS=OFF
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

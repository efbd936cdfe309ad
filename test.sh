#!/usr/bin/env bash
# Sets up a Debian 12 machine (missing packages only), builds ZUNO and runs every test.
#   ./test.sh             the whole suite, window tests under xvfb-run, then a short run of every
#                         fuzz target (built with clang in build-fuzz)
#   ./test.sh --sanitize  the core tests under AddressSanitizer and UndefinedBehaviorSanitizer
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh

jobs=$(nproc)
if [[ "${1:-}" == "--sanitize" ]]; then
  scripts/build.sh build-sanitize -DZUNO_SANITIZE=ON
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp
  cd build-sanitize && ctest --output-on-failure -j "$jobs" -LE window
  exit
fi

scripts/build.sh build
cd build
ctest --output-on-failure -j "$jobs" -LE window
# The window tests share one virtual X server. A start that cannot reach the display (seen once
# on a loaded machine) gets one more try; a real fault fails both.
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure --repeat until-pass:2 -L window
cd ..
# Every fuzz target is built and run for a few seconds, so that one that no longer compiles or
# fails at once is seen here (clang is installed for it when missing).
scripts/fuzz.sh --smoke

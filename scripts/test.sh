#!/usr/bin/env bash
# Sets up a fresh machine, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test
# (with --build-only, only builds).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" --tests
"$root/scripts/build.sh" "$root/build-tests" -DCMAKE_BUILD_TYPE=Debug -DTOLVIN_SANITIZE=ON -DTOLVIN_WERROR=ON
if [ "${1:-}" = "--build-only" ]; then
    exit 0
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$root/build-tests"
ctest --output-on-failure --parallel "$(nproc)"

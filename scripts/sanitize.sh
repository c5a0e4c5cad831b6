#!/usr/bin/env bash
# Builds the whole suite with AddressSanitizer and UndefinedBehaviorSanitizer (g++) in
# build-asan/ and runs every test there; any finding fails the run.
# Further arguments go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build_dir=build-asan

# The settings reach the test programs that the build runs to list their tests, too.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$root/fuzz/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

CC=gcc CXX=g++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSALINE_WERROR=ON -DTESSALINE_SANITIZE=ON "$@" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
cd "$build_dir"
ctest --output-on-failure -j "$(nproc)" -LE soak

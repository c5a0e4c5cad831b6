#!/usr/bin/env bash
# Builds everything and runs every test: the suite, the same suite built with
# AddressSanitizer and UndefinedBehaviorSanitizer, and each fuzz target for 30 seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh build
(cd build && ctest --output-on-failure -j "$(nproc)")
scripts/sanitize.sh
scripts/fuzz.sh 30

#!/usr/bin/env bash
# Builds everything and runs every test: the suite, the same suite built with
# AddressSanitizer and UndefinedBehaviorSanitizer, and each fuzz target for 30 seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
# The Python module and its tests are part of the suite: missing packages stop the build.
scripts/build.sh build -DTESSALINE_PYTHON=ON
(cd build && ctest --output-on-failure -j "$(nproc)")
scripts/sanitize.sh
scripts/fuzz.sh 30

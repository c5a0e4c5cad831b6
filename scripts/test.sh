#!/usr/bin/env bash
# Builds everything and runs every test: the suite; the same suite with Extended the software
# type (build-soft/), which must give every golden result of the x87; the arm64 cross build
# under qemu-aarch64 (scripts/cross-test.sh); the WebAssembly build under Node and its web page
# in headless chromium (scripts/web-test.sh, scripts/web-page-test.sh); the suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer; and each fuzz target for 30 seconds. The tests labelled soak,
# long games of the same checks, are left to make soak.
set -euo pipefail
cd "$(dirname "$0")/.."
# The Python module and its tests are part of the suite: missing packages stop the build.
# Everything on, whatever make run left in build/.
scripts/build.sh build -DTESSALINE_WINDOW=ON -DTESSALINE_RUNNER=ON -DTESSALINE_SWEEP=ON \
  -DTESSALINE_TESTS=ON -DTESSALINE_PYTHON=ON
(cd build && ctest --output-on-failure -j "$(nproc)" -LE soak)
scripts/build.sh build-soft -DTESSALINE_SOFT_EXTENDED=ON -DTESSALINE_PYTHON=ON
(cd build-soft && ctest --output-on-failure -j "$(nproc)" -LE soak)
scripts/cross-test.sh
scripts/web-test.sh
scripts/web-page-test.sh
scripts/sanitize.sh
scripts/fuzz.sh 30

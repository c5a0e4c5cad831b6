#!/usr/bin/env bash
# Builds Tessaline for WebAssembly in build-web/ with Debian's emscripten (scripts/build-web.sh)
# and runs its suite under Node: the golden bits of x86-64, and tessaline-run's outputs byte
# for byte those of the native tessaline-run in build/, which is built first if it is not there.
# Further arguments go to the WebAssembly build's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/install-deps.sh

# The runner on, whatever make run left in build/.
TESSALINE_BUILD_TARGETS=tessaline-run scripts/build.sh build -DTESSALINE_RUNNER=ON

scripts/build-web.sh -DTESSALINE_NATIVE_RUN="$root/build/src/run/tessaline-run" "$@"
cd build-web
ctest --output-on-failure -j "$(nproc)"

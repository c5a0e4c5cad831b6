#!/usr/bin/env bash
# Configures and builds Tessaline into the folder given (default build/).
# Further arguments go to CMake's configure step. TESSALINE_BUILD_TARGETS, when set, names
# the targets to build (with what they link) instead of everything.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
shift || true
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALINE_WERROR=ON "$@" >/dev/null
targets=()
for target in ${TESSALINE_BUILD_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$build_dir" -j "$(nproc)" "${targets[@]}"

#!/usr/bin/env bash
# Configures and builds Tessaline for WebAssembly into build-web/ with Debian's emscripten
# (scripts/install-deps.sh installs it): the core, tessaline-run and their tests, run under
# Node (scripts/web-test.sh). Out: build-web/tessaline-run.js and the .wasm beside it.
# Further arguments go to CMake's configure step. TESSALINE_BUILD_TARGETS, when set, names
# the targets to build (with what they link) instead of everything.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=build-web
# emscripten's JavaScript optimiser finds Debian's acorn there.
export NODE_PATH=/usr/share/nodejs
# No window, sweep, module or movie: Qt, threads, Python and FFmpeg are not there for it. The
# tests run under the machine's node as it is: emcmake would give it an option for threads
# that Node 20 no longer takes.
emcmake cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSALINE_WERROR=ON \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node)" \
  -DTESSALINE_WINDOW=OFF -DTESSALINE_SWEEP=OFF -DTESSALINE_PYTHON=OFF -DTESSALINE_MOVIE=OFF \
  "$@" >/dev/null
targets=()
for target in ${TESSALINE_BUILD_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$build_dir" -j "$(nproc)" "${targets[@]}"

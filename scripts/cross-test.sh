#!/usr/bin/env bash
# Cross-builds Tessaline for arm64 in build-arm64/ with Debian's aarch64-linux-gnu compilers
# and arm64 libraries (scripts/install-deps.sh --cross installs them) and runs its suite under
# qemu-aarch64: the golden bits of x86-64, and tessaline-run's outputs byte for byte those of
# the x86-64 tessaline-run in build/, which is built first if it is not there.
# Further arguments go to the arm64 build's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)
# On another machine the suite in build/ is already that machine's own.
if [ "$(uname -m)" != x86_64 ]; then
  echo "cross-test.sh: the arm64 cross build is made and compared on x86-64 machines only"
  exit 0
fi

scripts/install-deps.sh --cross

# The runner on, whatever make run left in build/.
TESSALINE_BUILD_TARGETS=tessaline-run scripts/build.sh build -DTESSALINE_RUNNER=ON

# The window is built, to show that it builds, but not its tests; the sweep is built with its
# plan's tests only, since the others start programs, which only binfmt_misc would run under
# qemu; the Python module is left out: it would be one for an arm64 python.
cmake -S . -B build-arm64 -G Ninja --toolchain cmake/aarch64-linux-gnu.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALINE_WERROR=ON \
  -DTESSALINE_WINDOW=ON -DTESSALINE_SWEEP=ON -DTESSALINE_PYTHON=OFF \
  -DTESSALINE_X86_64_RUN="$root/build/src/run/tessaline-run" "$@" >/dev/null
cmake --build build-arm64 -j "$jobs"
cd build-arm64
ctest --output-on-failure -j "$jobs"

#!/usr/bin/env bash
# The arm64 build's steps under qemu-aarch64 against those of an earlier commit, per preset:
# the earlier commit's runner is cross-built from a work tree of its own (as
# bench/steps_against.sh builds its benchmark), then both runners step each preset in turns,
# ROUNDS rounds, and each figure is the median of its rounds in steps per second of CPU time.
# Emulated: qemu turns each instruction into the host's, a double's arithmetic into calls of
# its software floating point, so the figures say how the two commits compare in that
# emulation, not how fast either runs on an arm64 processor.
# Usage: bench/arm64_against.sh ARM64_BUILD_DIR [COMMIT] [ROUNDS] [STEPS]
#   ARM64_BUILD_DIR holds today's src/run/tessaline-run (scripts/cross-test.sh builds
#   build-arm64); COMMIT defaults to the one before the law took its Ln and Exp in batches.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$1
commit=${2:-c585c28c6e7643db7dc948ee875618cf0f08cb59}
rounds=${3:-3}
steps=${4:-3000}

base_source=build-bench-base/source
base_build=build-bench-base/arm64
if [[ ! -d "$base_source" ]]; then
  git worktree add --detach "$base_source" "$commit" >/dev/null
else
  git -C "$base_source" checkout --quiet --detach "$commit"
fi
cmake -S "$base_source" -B "$base_build" -G Ninja --toolchain "$PWD/cmake/aarch64-linux-gnu.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALINE_WINDOW=OFF -DTESSALINE_TESTS=OFF \
  -DTESSALINE_PYTHON=OFF -DTESSALINE_SWEEP=OFF >/dev/null
cmake --build "$base_build" -j "$(nproc)" --target tessaline-run >/dev/null

presets=(Rocket ReversibleRotor DispersibleRotor Sling1 Sling2 BaronM BaronMandHorse
  ElementarySwifter NoSwifter)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for round in $(seq "$rounds"); do
  for preset in "${presets[@]}"; do
    for side in before now; do
      runner="$build_dir/src/run/tessaline-run"
      [[ $side == before ]] && runner="$base_build/src/run/tessaline-run"
      /usr/bin/time -f "$side $preset %U" -a -o "$work/times" \
        qemu-aarch64 -L /usr/aarch64-linux-gnu "$runner" --preset "$preset" --steps "$steps" \
        --quiet
    done
  done
done

python3 - "$work/times" "$steps" "$rounds" "$(git -C "$base_source" rev-parse --short HEAD)" <<'PYTHON'
import statistics, sys
times, steps, rounds, commit = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
runs = {}
for line in open(times):
    side, preset, seconds = line.split()
    runs.setdefault((side, preset), []).append(steps / max(float(seconds), 0.01))
presets = list(dict.fromkeys(preset for _, preset in runs))
print(f"The arm64 build's steps per second of CPU time under qemu-aarch64 at {commit} and now,"
      f" {steps} steps, the median of {rounds} rounds (emulated: a comparison, not a speed):")
print(f"| Structure | steps/s at {commit} | steps/s now | speed-up |")
print("|---|---:|---:|---:|")
for preset in presets:
    before = statistics.median(runs[("before", preset)])
    now = statistics.median(runs[("now", preset)])
    print(f"| {preset} | {before:.0f} | {now:.0f} | {now / before:.2f} |")
PYTHON

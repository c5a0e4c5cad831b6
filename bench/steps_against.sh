#!/usr/bin/env bash
# The program's steps per second against those of an earlier commit, per Structure (and per
# form for TableOfData): the earlier commit's law benchmark is built from a work tree of its
# own, then both benchmarks' steps run in turns, ROUNDS rounds of one short run each, so that
# the machine's changes of load and clock fall on both alike; each figure is the median of
# its rounds, in steps per second of CPU time.
# Usage: bench/steps_against.sh BUILD_DIR [COMMIT] [ROUNDS] [CONFIGURE ARGUMENTS...]
#   (an empty COMMIT or ROUNDS takes the default)
#   BUILD_DIR holds today's bench/law_bench (built by scripts/bench.sh); COMMIT defaults to
#   the one before the law took its Ln and Exp in batches; the configure arguments build the
#   earlier commit as BUILD_DIR was built (for example -DTESSALINE_SOFT_EXTENDED=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$1
commit=${2:-c585c28c6e7643db7dc948ee875618cf0f08cb59}
rounds=${3:-5}
shift $(($# < 3 ? $# : 3))

base_source=build-bench-base/source
base_build="build-bench-base/$(basename "$build_dir")"
if [[ ! -d "$base_source" ]]; then
  git worktree add --detach "$base_source" "$commit" >/dev/null
else
  git -C "$base_source" checkout --quiet --detach "$commit"
fi
cmake -S "$base_source" -B "$base_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSALINE_BENCH=ON -DTESSALINE_TESTS=OFF -DTESSALINE_WINDOW=OFF "$@" >/dev/null
cmake --build "$base_build" -j "$(nproc)" --target law_bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for round in $(seq "$rounds"); do
  for side in before now; do
    binary="$build_dir/bench/law_bench"
    [[ $side == before ]] && binary="$base_build/bench/law_bench"
    if ! "$binary" --benchmark_filter='^step/' --benchmark_min_time=0.2 \
      --benchmark_out="$work/$side.$round.json" --benchmark_out_format=json \
      >"$work/output" 2>&1; then
      cat "$work/output" >&2
      exit 1
    fi
  done
done

python3 - "$work" "$rounds" "$(git -C "$base_source" rev-parse --short HEAD)" <<'PYTHON'
import json, statistics, sys
work, rounds, commit = sys.argv[1], int(sys.argv[2]), sys.argv[3]
def rates(side):
    runs = {}
    for r in range(1, rounds + 1):
        with open(f"{work}/{side}.{r}.json") as f:
            for b in json.load(f)["benchmarks"]:
                scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
                runs.setdefault(b["name"][len("step/"):], []).append(1 / (b["cpu_time"] * scale))
    return {name: statistics.median(v) for name, v in runs.items()}
before, now = rates("before"), rates("now")
with open(f"{work}/now.1.json") as f:
    lanes = json.load(f)["context"].get("lanes", "?")
print(f"Steps per second of CPU time at {commit} and now, the median of {rounds} rounds"
      f" (the batches on {lanes} lanes now):")
print(f"| Structure | steps/s at {commit} | steps/s now | speed-up |")
print("|---|---:|---:|---:|")
for name in now:
    if name in before:
        print(f"| {name} | {before[name]:.0f} | {now[name]:.0f} | {now[name] / before[name]:.2f} |")
PYTHON

#!/usr/bin/env bash
# The sweep's throughput against the runner's own. One tessaline-run of the Rocket preset
# gives the steps per second of one core; then a fixed sweep of Rocket runs that cost what that
# one does (its start jittered by 1e-12 in X1, far too little to change the work) at --jobs 1, 2,
# 4 and every core, RUNS_PER_JOB runs for each job so that no job waits for another, gives
# runs per second and steps per second of wall-clock time, and the steps per second of CPU
# time against the runner's: what the sweep machinery (plan, threads, journal, table) costs,
# apart from what other work on the machine takes. Each figure is the median of REPEATS
# timings, the program's start included.
# Usage: bench/sweep_bench.sh [BUILD_DIR] [RUNS_PER_JOB] [STEPS] [REPEATS]
#   (defaults build-bench, 12, 2000, 5; BUILD_DIR is taken relative to the repository)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build-bench}
runs_per_job=${2:-12}
steps=${3:-2000}
repeats=${4:-5}

scripts/build.sh "$build_dir" -DTESSALINE_BENCH=ON -DTESSALINE_TESTS=OFF >/dev/null
runner="$build_dir/src/run/tessaline-run"
sweep="$build_dir/src/sweep/tessaline-sweep"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# "wall cpu": the seconds of one command, and the CPU seconds (user and system) it used.
timed() {
  local TIMEFORMAT='%R %U %S'
  { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ print $1, $2 + $3 }'
}
# The medians of the two columns of REPEATS lines.
medians() {
  local lines
  lines=$(cat)
  for column in 1 2; do
    cut -d' ' -f"$column" <<<"$lines" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
  done | paste -sd' '
}

runner_steps=$((runs_per_job * steps))
read -r runner_wall runner_cpu < <(for _ in $(seq "$repeats"); do
  timed "$runner" --preset Rocket --steps "$runner_steps" --quiet
done | medians)
runner_rate=$(awk -v n="$runner_steps" -v t="$runner_cpu" 'BEGIN { print n / t }')

cores=$(nproc)
printf 'tessaline-run, Rocket: %.0f steps per CPU second (%d steps, %.2f s)\n' \
  "$runner_rate" "$runner_steps" "$runner_wall"
printf 'tessaline-sweep, %d Rocket runs of %d steps per job, --results with its journal, %d cores:\n' \
  "$runs_per_job" "$steps" "$cores"
printf '| --jobs | runs | runs/s | steps/s | steps per CPU second / tessaline-run |\n'
printf '|---|---|---|---|---|\n'
for jobs in 1 2 4 "$cores"; do
  runs=$((jobs * runs_per_job))
  read -r wall cpu < <(for _ in $(seq "$repeats"); do
    timed "$sweep" --preset Rocket --steps "$steps" --vary brake=1 \
      --jitter X1=0.000000000001 --samples $((runs - 1)) --seed 1 --jobs "$jobs" \
      --results "$work/r.csv" --quiet
  done | medians)
  awk -v j="$jobs" -v r="$runs" -v s="$steps" -v w="$wall" -v c="$cpu" -v base="$runner_rate" \
    'BEGIN { printf "| %d | %d | %.2f | %.0f | %.3f |\n", j, r, r / w, r * s / w, r * s / c / base }'
done

#!/usr/bin/env bash
# Builds the benchmarks into build-bench/ (the program's own build type and flags) and runs
# them: for every Structure the literal law, the step with the C library's logl and expl and
# the program's step, and Ln and Exp against logl and expl per call, ending with tables of
# steps per second, the speed-up and the cost per call; then the window loop against the
# core, and the window's start-up time and the peak memory of both programs
# (bench/startup.sh).
# Further arguments go to the law benchmark (for example --benchmark_filter=Rocket).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=build-bench
scripts/build.sh "$build_dir" -DTESSALINE_BENCH=ON -DTESSALINE_TESTS=OFF
# Five short repetitions in random order, of which the table takes the median: other work
# on the machine and changes of clock move single runs by several per cent.
"$build_dir/bench/law_bench" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  --benchmark_min_time=0.2 --benchmark_report_aggregates_only=true "$@"

bench/window_loop.sh "$build_dir"
bench/startup.sh "$build_dir"
bench/sweep_bench.sh "$build_dir"

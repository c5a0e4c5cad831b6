#!/usr/bin/env bash
# Builds the benchmarks into build-bench/ (the program's own build type and flags) and runs
# them: for every Structure the literal law, the step with the C library's logl and expl and
# the program's step, and Ln and Exp against logl and expl per call, ending with tables of
# steps per second, the speed-up and the cost per call, and the steps per second against an
# earlier commit's (bench/steps_against.sh); then the window loop against the core, and the
# window's start-up time and the peak memory of both programs (bench/startup.sh). Then the
# law benchmark again with Extended the software type (build-bench-soft/), against the
# earlier commit's too; the steps as on an x86-64 without AVX2 and FMA against the earlier
# commit's built alike; the arm64 build's under qemu-aarch64 against the earlier commit's, where
# the cross build is there; and the software type's operations against the x87's. Last, Rocket's
# steps per second in WebAssembly, under Node and in the web page in headless chromium, against
# both native builds (bench/web_bench.sh).
# Further arguments go to the law benchmarks (for example --benchmark_filter=Rocket).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=build-bench
scripts/build.sh "$build_dir" -DTESSALINE_BENCH=ON -DTESSALINE_TESTS=OFF
# Five short repetitions in random order, of which the table takes the median: other work
# on the machine and changes of clock move single runs by several per cent.
law_bench_options=(--benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
  --benchmark_min_time=0.2 --benchmark_report_aggregates_only=true)
"$build_dir/bench/law_bench" "${law_bench_options[@]}" "$@"
# Today's steps against those of the commit before the law took its Ln and Exp in batches.
bench/steps_against.sh "$build_dir"

bench/window_loop.sh "$build_dir"
bench/startup.sh "$build_dir"
bench/sweep_bench.sh "$build_dir"

# The same steps with the software Extended: the window is not needed for them.
soft_dir=build-bench-soft
scripts/build.sh "$soft_dir" -DTESSALINE_BENCH=ON -DTESSALINE_TESTS=OFF -DTESSALINE_WINDOW=OFF \
  -DTESSALINE_SOFT_EXTENDED=ON
echo "With Extended the software type:"
"$soft_dir/bench/law_bench" "${law_bench_options[@]}" "$@"
bench/steps_against.sh "$soft_dir" "" "" -DTESSALINE_SOFT_EXTENDED=ON
# The steps as on an x86-64 without AVX2 and FMA, this commit and the earlier one alike: the
# SSE2 lanes with Dekker's products, against the earlier scalar calls without FMA.
if [[ $(uname -m) == x86_64 ]]; then
  plain_dir=build-bench-plain
  plain_flags="-DCMAKE_CXX_FLAGS=-include $PWD/bench/as_without_avx2.h"
  scripts/build.sh "$plain_dir" -DTESSALINE_BENCH=ON -DTESSALINE_TESTS=OFF -DTESSALINE_WINDOW=OFF \
    "$plain_flags" >/dev/null
  echo "As on an x86-64 without AVX2 and FMA:"
  bench/steps_against.sh "$plain_dir" "" "" "$plain_flags"
fi
# The arm64 build's steps under qemu-aarch64 against the earlier commit's, where
# scripts/cross-test.sh has made it.
if [[ -x build-arm64/src/run/tessaline-run ]] && command -v qemu-aarch64 >/dev/null; then
  bench/arm64_against.sh build-arm64
fi
if [[ -x "$build_dir/bench/soft_extended_bench" ]]; then
  "$build_dir/bench/soft_extended_bench"
fi
bench/web_bench.sh "$build_dir" "$soft_dir"

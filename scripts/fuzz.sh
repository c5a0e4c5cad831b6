#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer in
# build-fuzz/ and runs each of them, side by side, for the given number of seconds
# (default 30; a longer campaign is `scripts/fuzz.sh 3600`). Fails on any crash, leak,
# sanitizer finding or hang, and leaves the input that caused it in build-fuzz/artifacts/.
# The committed seeds in fuzz/corpus/ are only read; what the fuzzers find grows in
# build-fuzz/corpus/ and is used again by the next run. The targets run at once, so more of
# them do not lengthen the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
build_dir=build-fuzz
targets=(number_text_fuzz taon_file_fuzz step_fuzz provenance_fuzz checkpoint_fuzz)
# One input running longer than this is a hang.
input_timeout=10

CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSALINE_WERROR=ON -DTESSALINE_FUZZ=ON -DTESSALINE_SANITIZE=ON \
  -DTESSALINE_WINDOW=OFF -DTESSALINE_TESTS=OFF >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p "$build_dir/artifacts" "$build_dir/logs"
# The file fuzzer writes its inputs into a folder here; it is cleared after every run.
export TMPDIR="$(pwd)/$build_dir/tmp"
rm -rf "$TMPDIR"
mkdir -p "$TMPDIR"
declare -A pids
for t in "${targets[@]}"; do
  mkdir -p "$build_dir/corpus/$t"
  # The first folder takes the new inputs; the committed seeds are read only.
  "$build_dir/fuzz/$t" "$build_dir/corpus/$t" "fuzz/corpus/$t" \
    -max_total_time="$seconds" -timeout="$input_timeout" -print_final_stats=1 \
    -artifact_prefix="$build_dir/artifacts/$t-" >"$build_dir/logs/$t.log" 2>&1 &
  pids[$t]=$!
done

failed=0
for t in "${targets[@]}"; do
  status=0
  wait "${pids[$t]}" || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build_dir/logs/$t.log" | tail -n 1)
  if [ "$status" -eq 0 ]; then
    echo "$t: ${runs:-?} executions in ${seconds} s, no finding"
  else
    failed=1
    echo "$t: FAILED (exit $status) after ${runs:-?} executions; log $build_dir/logs/$t.log"
    grep -E '^(==[0-9]+==|SUMMARY|artifact_prefix|.*Test unit written)' "$build_dir/logs/$t.log" |
      head -n 20 || true
  fi
done
rm -rf "$TMPDIR"
exit "$failed"

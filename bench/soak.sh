#!/usr/bin/env bash
# Runs every preset through tessaline-run for a long run, with the field drawn (--png), and
# compares the peak resident memory of that run with that of a short one: a leak or a
# container that grows with the step count shows as growth. A preset that a floating-point
# error stops early is the program's correct behaviour; the table says where it stopped.
# Usage: bench/soak.sh [STEPS] [BUILD_DIR]   (defaults 1000000 and build-bench; BUILD_DIR is
# taken relative to the repository)
# The pictures of the long runs are left in BUILD_DIR/soak/<preset>.png.
set -euo pipefail
cd "$(dirname "$0")/.."
steps=${1:-1000000}
build_dir=${2:-build-bench}
short_steps=1000
# Growth above this many KiB between the short and the long run is called out.
growth_limit_kib=1024
presets=(ReversibleRotor DispersibleRotor Sling1 Sling2 BaronM BaronMandHorse Rocket
  ElementarySwifter NoSwifter)

scripts/build.sh "$build_dir" -DTESSALINE_BENCH=ON -DTESSALINE_TESTS=OFF >/dev/null
runner="$build_dir/src/run/tessaline-run"
peak="$build_dir/bench/peak_memory"
pictures="$build_dir/soak"
mkdir -p "$pictures"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run under peak_memory. Sets run_peak (KiB), run_done (steps completed), run_seconds,
# run_outcome ("ok" or the runner's error line).
measure() {
  local preset=$1 count=$2 png=$3 status=0 start end
  start=$(date +%s%N)
  "$peak" "$runner" --preset "$preset" --steps "$count" --png "$png" --quiet \
    >"$work/out" 2>"$work/err" || status=$?
  end=$(date +%s%N)
  run_seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
  run_peak=$(sed -n 's/^peak_kib //p' "$work/err")
  local error_line
  error_line=$(grep -m1 '^error ' "$work/err" || true)
  case $status in
    0) run_done=$count; run_outcome=ok ;;
    1)
      # "error at step K" names the step that failed; "error in the plot after step K" one
      # that was completed.
      if [[ $error_line =~ ^error\ at\ step\ ([0-9]+): ]]; then
        run_done=$((BASH_REMATCH[1] - 1))
      elif [[ $error_line =~ after\ step\ ([0-9]+): ]]; then
        run_done=${BASH_REMATCH[1]}
      else
        run_done=0
      fi
      run_outcome=$error_line ;;
    *)
      echo "soak: $preset ended with status $status:" >&2
      sed 's/^/  /' "$work/err" >&2
      exit 1 ;;
  esac
}

echo "Soak: each preset for $steps steps with --png, against $short_steps steps ($runner)"
rows=()
grown=()
for preset in "${presets[@]}"; do
  measure "$preset" "$short_steps" "$work/short.png"
  short_peak=$run_peak
  measure "$preset" "$steps" "$pictures/$preset.png"
  growth=$((run_peak - short_peak))
  rate=$(awk -v n="$run_done" -v s="$run_seconds" 'BEGIN { printf "%.0f", (s > 0 ? n / s : 0) }')
  rows+=("$(printf '%-18s %9s %9s %11s %11s %8s  %s' "$preset" "$run_done" "$rate" \
    "$short_peak" "$run_peak" "$growth" "$run_outcome")")
  if [ "$growth" -gt "$growth_limit_kib" ]; then grown+=("$preset"); fi
  echo "  $preset: $run_done steps in $run_seconds s" >&2
done

echo
printf '%-18s %9s %9s %11s %11s %8s  %s\n' preset steps steps/s "short KiB" "long KiB" \
  "growth" result
printf '%s\n' "${rows[@]}"
echo
echo "Peak resident memory in KiB (ru_maxrss); short = $short_steps steps, long = $steps steps;"
echo "steps = steps completed, steps/s over the long run's wall-clock time, start-up included."
if [ ${#grown[@]} -eq 0 ]; then
  echo "No preset grew by more than $growth_limit_kib KiB."
else
  echo "Grew by more than $growth_limit_kib KiB: ${grown[*]}"
fi
echo "Pictures of the long runs: $pictures/"
[ ${#grown[@]} -eq 0 ]

#!/usr/bin/env bash
# The window's long run: starts the real program in its own Xvfb server, starts a run with
# Enter, samples the program's resident memory (VmRSS) every 10 s for the given time, stops
# the run with Escape and quits with Alt+X. Prints the samples, the first, last and largest,
# and whether the memory grew by more than 1 MiB from the end of the first minute (or, in a
# run of under two minutes, from its middle) to the end. A measurement, not a test: it takes
# its full time (ten minutes by default) and asserts nothing about the figures.
# Usage: bench/window_soak.sh [SECONDS] [BUILD_DIR]   (defaults 600 and build-bench; BUILD_DIR
# is taken relative to the repository)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
build_dir=${2:-build-bench}
interval=10
growth_limit_kib=1024
name=window_soak

scripts/build.sh "$build_dir" -DTESSALINE_BENCH=ON -DTESSALINE_TESTS=OFF >/dev/null
program="$build_dir/src/ui/tessaline"

work=$(mktemp -d)
# shellcheck source=scripts/x_session.sh
. scripts/x_session.sh
trap cleanup EXIT

start_xvfb
open_window "$program"
[ "$(pixel start "$lamp_x" "$lamp_y")" = "800000" ] || fail "the lamp is not maroon at start"
idle_kib=$(memory_kib "$app_pid" VmRSS)

xdotool key Return
sleep 1
[ "$(lamp)" = "FF0000" ] || fail "Enter did not start a run"

echo "Window soak: $program, a run of $seconds s, VmRSS every $interval s (idle before the run: $idle_kib KiB)"
times=()
samples=()
elapsed=0
while :; do
  kill -0 "$app_pid" 2>/dev/null || fail "the program ended during the run"
  times+=("$elapsed")
  samples+=("$(memory_kib "$app_pid" VmRSS)")
  printf '  %5d s  %8d KiB\n' "$elapsed" "${samples[-1]}"
  [ "$elapsed" -ge "$seconds" ] && break
  step=$((seconds - elapsed < interval ? seconds - elapsed : interval))
  sleep "$step"
  elapsed=$((elapsed + step))
done

# A floating-point error ends the run: the lamp turns maroon and a message box (a second
# window titled Tessaline) shows the error; say so rather than read the figures as a run's.
windows=$(xdotool search --onlyvisible --name 'Tessaline' | wc -l)
still=$([ "$(lamp)" = "FF0000" ] && [ "$windows" -eq 1 ] && echo running || echo "not running")
peak_kib=$(memory_kib "$app_pid" VmHWM)
if [ "$windows" -gt 1 ]; then
  echo "An error box is open: the run stopped with a floating-point error before the end."
  xdotool key Return
  sleep 0.5
fi
xdotool key Escape
sleep 0.5
[ "$(lamp)" = "800000" ] || fail "Escape did not stop the run"
quit_program

# The reference sample: the end of the first minute, or the middle of a shorter run.
reference_time=$((seconds >= 120 ? 60 : seconds / 2))
reference=0
for i in "${!times[@]}"; do
  if [ "${times[$i]}" -le "$reference_time" ]; then reference=$i; fi
done
first=${samples[0]}
last=${samples[-1]}
max=$(printf '%s\n' "${samples[@]}" | sort -n | tail -n1)
growth=$((last - samples[reference]))
echo
echo "first $first KiB, last $last KiB, largest $max KiB, VmHWM $peak_kib KiB (the run was $still at the end)"
echo "from ${times[$reference]} s (${samples[$reference]} KiB) to the end: $growth KiB"
if [ "$growth" -gt "$growth_limit_kib" ]; then
  echo "GREW: more than $growth_limit_kib KiB"
else
  echo "did not grow (no more than $growth_limit_kib KiB)"
fi

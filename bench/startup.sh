#!/usr/bin/env bash
# Start-up time and peak memory. Starts the real program in its own Xvfb server a few times
# and measures, from the moment it is started, the time until its window is mapped and until
# the first painted field shows the seven pixels of the start-up state; reports the medians.
# Then the peak resident memory (VmHWM) of the window after a short run, and that of
# tessaline-run for a 20000-step Rocket run, without and with the picture (--png).
# The times are found by polling (a window search, then a screen grab), so they are late by
# up to one poll, whose length is printed.
# Usage: bench/startup.sh [BUILD_DIR] [STARTS] [RUN_SECONDS]   (defaults build-bench, 5, 10;
# BUILD_DIR is taken relative to the repository)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build-bench}
starts=${2:-5}
run_seconds=${3:-10}
name=startup

scripts/build.sh "$build_dir" -DTESSALINE_BENCH=ON -DTESSALINE_TESTS=OFF >/dev/null
program="$build_dir/src/ui/tessaline"
runner="$build_dir/src/run/tessaline-run"
peak="$build_dir/bench/peak_memory"

work=$(mktemp -d)
# shellcheck source=scripts/x_session.sh
. scripts/x_session.sh
trap cleanup EXIT
start_xvfb

expected=$(start_up_pixels)
wanted=$(awk '{ printf "%s%s", (NR > 1 ? " " : ""), $3 }' <<<"$expected")

# A first start finds the field on the screen (the window opens at the top left every time,
# so later starts reuse the place) and measures the window's memory in a short run.
open_window "$program"
format=""
while read -r px py _; do
  format+="%[hex:p{$((field_x + px)),$((field_y + py))}] "
done <<<"$expected"
# The seven pixels of the screen now, as RRGGBB separated by spaces.
seven() {
  xwd -root -silent | convert xwd:- -format "$format" info: 2>/dev/null |
    awk '{ for (i = 1; i <= NF; i++) printf "%s%s", (i > 1 ? " " : ""), substr($i, 1, 6) }'
}
[ "$(seven)" = "$wanted" ] || fail "the start-up pixels are $(seven), not $wanted"
idle_hwm=$(memory_kib "$app_pid" VmHWM)
xdotool key Return
sleep "$run_seconds"
xdotool key Escape
sleep 0.5
[ "$(lamp)" = "800000" ] || fail "the run did not start and stop"
window_hwm=$(memory_kib "$app_pid" VmHWM)
quit_program

now_ns() { date +%s%N; }
mapped=()
painted=()
polls=0
poll_ns=0
for n in $(seq "$starts"); do
  begin=$(now_ns)
  start_program "$program"
  until xdotool search --onlyvisible --name 'Tessaline' >/dev/null 2>&1; do
    kill -0 "$app_pid" 2>/dev/null || fail "start $n: the program ended"
    [ $(($(now_ns) - begin)) -lt 20000000000 ] || fail "start $n: no window after 20 s"
    sleep 0.005  # leave the processor to the program being measured
  done
  map_ns=$(now_ns)
  until [ "$(seven)" = "$wanted" ]; do
    polls=$((polls + 1))
    [ $(($(now_ns) - begin)) -lt 20000000000 ] || fail "start $n: no start-up field after 20 s"
  done
  paint_ns=$(now_ns)
  polls=$((polls + 1))
  poll_ns=$((poll_ns + paint_ns - map_ns))
  mapped+=($(((map_ns - begin) / 1000000)))
  painted+=($(((paint_ns - begin) / 1000000)))
  stop_program
done

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "Start-up of $program under Xvfb, $starts starts (ms from the start of the process):"
printf '  %5s %8s %8s\n' start mapped painted
for i in "${!mapped[@]}"; do printf '  %5d %8d %8d\n' $((i + 1)) "${mapped[$i]}" "${painted[$i]}"; done
printf '  %5s %8d %8d\n' median "$(median "${mapped[@]}")" "$(median "${painted[@]}")"
echo "  (one screen poll takes about $((poll_ns / polls / 1000000)) ms)"

"$peak" "$runner" --preset Rocket --steps 20000 --quiet 2>"$work/run.err" >/dev/null ||
  fail "tessaline-run: $(cat "$work/run.err")"
run_kib=$(sed -n 's/^peak_kib //p' "$work/run.err")
"$peak" "$runner" --preset Rocket --steps 20000 --quiet --png "$work/rocket.png" \
  2>"$work/run.err" >/dev/null || fail "tessaline-run --png: $(cat "$work/run.err")"
run_png_kib=$(sed -n 's/^peak_kib //p' "$work/run.err")

echo "Peak resident memory:"
echo "  window, shown and idle (VmHWM):                     $idle_hwm KiB"
echo "  window, after a run of $run_seconds s (VmHWM):               $window_hwm KiB"
echo "  tessaline-run --preset Rocket --steps 20000:        $run_kib KiB"
echo "  the same with --png:                                $run_png_kib KiB"

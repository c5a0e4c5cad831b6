#!/usr/bin/env bash
# Runs the window-loop benchmark in its own Xvfb server.
# Usage: bench/window_loop.sh [BUILD_DIR] [SECONDS_PER_MEASUREMENT] [ROUNDS]
# (defaults: build, 3, 3)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
seconds=${2:-3}
rounds=${3:-3}
program="$build_dir/bench/window_loop"
[ -x "$program" ] || { echo "no $program: configure with -DTESSALINE_BENCH=ON and build" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
  grep -q '^[0-9]' "$work/display" 2>/dev/null && break
  sleep 0.1
done
grep -q '^[0-9]' "$work/display" || { echo "Xvfb did not start" >&2; exit 1; }

DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb "$program" "$seconds" "$rounds"

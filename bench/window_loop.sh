#!/usr/bin/env bash
# Runs the window-loop benchmark in its own Xvfb server.
# Usage: bench/window_loop.sh [BUILD_DIR] [SECONDS_PER_MEASUREMENT] [ROUNDS]
# (defaults: build, 3, 3; BUILD_DIR is taken relative to the repository)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
seconds=${2:-3}
rounds=${3:-3}
program="$build_dir/bench/window_loop"
[ -x "$program" ] || { echo "no $program: configure with -DTESSALINE_BENCH=ON and build" >&2; exit 1; }

name=window_loop
work=$(mktemp -d)
# shellcheck source=scripts/x_session.sh
. scripts/x_session.sh
trap cleanup EXIT
start_xvfb

QT_QPA_PLATFORM=xcb "$program" "$seconds" "$rounds"

#!/usr/bin/env bash
# Takes the README's screenshots of the window in a private Xvfb server:
#   docs/screenshots/rocket.png            Rocket, Refresh, Go, a few seconds, Stop
#   docs/screenshots/reversible-rotor.png  Go at start-up (the ReversibleRotor state), a few seconds, Stop
# Usage: scripts/screenshots.sh [path/to/tessaline] [run seconds]
#
# The X server, the program and the places of the field and the lamp come from
# scripts/x_session.sh, as in the end-to-end test. Qt draws its controls itself, so they are
# no X windows that xdotool could find: the script clicks them at their places in the client
# area, which are fixed. Every click on Go is checked against the colour of the lamp
# ShapeRed, red while a run is in progress and maroon when stopped, and repeated once if it
# did not take.
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-build/src/ui/tessaline}
run_seconds=${2:-4}
out_dir=docs/screenshots

name=screenshots
work=$(mktemp -d)
# shellcheck source=scripts/x_session.sh
. scripts/x_session.sh
prepare_session "$program"
mkdir -p "$out_dir"

# Places in the client area: the centre of a control, or a point on its caption.
readonly panel1_left=493
readonly rocket_x=$((panel1_left + 160 + 30)) rocket_y=$((368 + 8))
readonly refresh_x=$((panel1_left + 192 + 48)) refresh_y=$((456 + 16))
readonly go_x=$((panel1_left + 192 + 48)) go_y=$((488 + 16))

press_go() {  # colour the lamp ShapeRed must show afterwards
  click_client "$go_x" "$go_y"
  wait_for_lamp "$1" && return 0
  click_client "$go_x" "$go_y"
  wait_for_lamp "$1" || fail "Go did not take: ShapeRed is $(lamp), expected $1"
}

shoot() {  # file name
  sleep 0.5
  import -window "$window" "$out_dir/$1"
  echo "wrote $out_dir/$1 ($(identify -format '%wx%h' "$out_dir/$1"))"
}

run_and_stop() {
  press_go FF0000
  sleep "$run_seconds"
  press_go 800000
}

start_xvfb

open_window "$program"
click_client "$rocket_x" "$rocket_y"
sleep 0.3
click_client "$refresh_x" "$refresh_y"
sleep 0.3
run_and_stop
shoot rocket.png
stop_program

open_window "$program"
run_and_stop
shoot reversible-rotor.png
stop_program

#!/usr/bin/env bash
# Takes the README's screenshots of the window in a private Xvfb server:
#   docs/screenshots/rocket.png            Rocket, Refresh, Go, a few seconds, Stop
#   docs/screenshots/reversible-rotor.png  Go at start-up (the ReversibleRotor state), a few seconds, Stop
# Usage: scripts/screenshots.sh [path/to/tessaline] [run seconds]
#
# Qt draws its controls itself, so they are no X windows that xdotool could find: the script
# clicks them at their places in the window's client area, which are fixed. The client area
# starts below the menu bar, whose height it measures: the window is the client area's 526
# pixels plus the menu bar, and the start-up colour of the lamp ShapeLime confirms the guess
# (or is searched for). Every click on Go is checked against the colour of the lamp ShapeRed,
# red while a run is in progress and maroon when stopped, and repeated once if it did not take.
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-build/src/ui/tessaline}
run_seconds=${2:-4}
out_dir=docs/screenshots
[ -x "$program" ] || { echo "no window program at $program (build it first, or pass its path)" >&2; exit 1; }
for tool in Xvfb xdotool xwininfo import convert; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
mkdir -p "$out_dir"

# Places in the client area (left, top of the control's centre or of a point on it).
readonly client_height=526
readonly panel1_left=493
readonly rocket_x=$((panel1_left + 160 + 30)) rocket_y=$((368 + 8))   # on the caption
readonly refresh_x=$((panel1_left + 192 + 48)) refresh_y=$((456 + 16))
readonly go_x=$((panel1_left + 192 + 48)) go_y=$((488 + 16))
readonly red_lamp_x=$((panel1_left + 160 + 16)) red_lamp_y=$((456 + 16))
readonly lime_lamp_x=$((panel1_left + 160 + 16)) lime_lamp_y=$((488 + 16))

xvfb_pid=""
program_pid=""
cleanup() {
  local status=$?
  for pid in $program_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A display number that no other server holds.
display_number=99
while [ -e "/tmp/.X$display_number-lock" ] || [ -e "/tmp/.X11-unix/X$display_number" ]; do
  display_number=$((display_number + 1))
done
export DISPLAY=":$display_number"
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
xwininfo -root >/dev/null 2>&1 || { echo "Xvfb did not start on $DISPLAY" >&2; exit 1; }

window=""
menu_height=0

# The colour of one client-area pixel as "r,g,b" (0 to 255).
pixel() {
  import -window "$window" -crop "1x1+$1+$(($2 + menu_height))" -depth 8 txt:- 2>/dev/null \
    | sed -n '2s/^[^(]*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p'
}

click() {
  xdotool mousemove --sync "$1" "$(($2 + menu_height))" click 1
  sleep 0.3
}

wait_for_red_lamp() {  # wanted colour of ShapeRed; fails after about 3 seconds
  for _ in $(seq 30); do
    [ "$(pixel "$red_lamp_x" "$red_lamp_y")" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

press_go() {  # colour the lamp ShapeRed must show afterwards
  click "$go_x" "$go_y"
  wait_for_red_lamp "$1" && return 0
  click "$go_x" "$go_y"
  wait_for_red_lamp "$1" || { echo "Go did not take: ShapeRed is $(pixel "$red_lamp_x" "$red_lamp_y"), expected $1" >&2; exit 1; }
}

start_program() {
  QT_QPA_PLATFORM=xcb "$program" >/dev/null 2>&1 &
  program_pid=$!
  window=""
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '^ Tessaline$' 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    kill -0 "$program_pid" 2>/dev/null || { echo "the program ended at start" >&2; exit 1; }
    sleep 0.1
  done
  [ -n "$window" ] || { echo "no window titled ' Tessaline' appeared" >&2; exit 1; }
  sleep 1  # the first paint

  local height
  height=$(xwininfo -id "$window" | awk '/^ *Height:/ { print $2 }')
  menu_height=$((height - client_height))
  if [ "$(pixel "$lime_lamp_x" "$lime_lamp_y")" != "0,128,0" ]; then
    local guess=$menu_height
    for menu_height in $(seq 0 60); do
      [ "$(pixel "$lime_lamp_x" "$lime_lamp_y")" = "0,128,0" ] && break
    done
    [ "$(pixel "$lime_lamp_x" "$lime_lamp_y")" = "0,128,0" ] \
      || { echo "cannot find the client area (window height $height, guessed menu bar $guess)" >&2; exit 1; }
  fi
  echo "window $window, menu bar $menu_height px"
}

stop_program() {
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=""
}

shoot() {  # file name
  sleep 0.5
  import -window "$window" "$out_dir/$1"
  echo "wrote $out_dir/$1 ($(identify -format '%wx%h' "$out_dir/$1"))"
}

run_and_stop() {
  press_go "255,0,0"
  sleep "$run_seconds"
  press_go "128,0,0"
}

start_program
click "$rocket_x" "$rocket_y"
click "$refresh_x" "$refresh_y"
run_and_stop
shoot rocket.png
stop_program

start_program
run_and_stop
shoot reversible-rotor.png
stop_program

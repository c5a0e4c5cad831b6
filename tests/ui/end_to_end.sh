#!/usr/bin/env bash
# Drives the real program in a real X server as a person would: checks the seven taons of
# the start-up state on the screen, starts a run with Enter and stops it with Escape (the lamp
# tells), sees the trails, and quits with Alt+X, which must end the program with status 0.
# Usage: end_to_end.sh PATH_TO_TESSALINE
set -euo pipefail

program=${1:?usage: end_to_end.sh PATH_TO_TESSALINE}
name=end_to_end
work=$(mktemp -d)
# shellcheck source=scripts/x_session.sh
. "$(dirname "$0")/../../scripts/x_session.sh"
trap cleanup EXIT

start_xvfb
open_window "$program"

# The number of pixels of the field that are not black.
lit() {
  convert "$work/$1.png" -crop "493x526+$field_x+$field_y" +repage -colorspace gray \
    -threshold 0 -format "%[fx:round(mean*w*h)]" info:
}

while read -r px py colour; do
  seen=$(pixel start $((field_x + px)) $((field_y + py)))
  [ "$seen" = "$colour" ] || fail "pixel ($px, $py) is $seen, not $colour"
done < <(start_up_pixels)
[ "$(lit start)" -eq 7 ] || fail "the start-up field shows $(lit start) lit pixels, not 7"
[ "$(pixel start "$lamp_x" "$lamp_y")" = "800000" ] || fail "the lamp is not maroon at start"

# Enter starts a run, Escape stops it; the taons have left trails.
xdotool key Return
sleep 1.5
shot running
[ "$(pixel running "$lamp_x" "$lamp_y")" = "FF0000" ] || fail "Enter did not start a run"
[ "$(lit running)" -gt 7 ] || fail "the field is not repainted during a run"
xdotool key Escape
sleep 0.5
shot stopped
[ "$(pixel stopped "$lamp_x" "$lamp_y")" = "800000" ] || fail "Escape did not stop the run"
trails=$(lit stopped)
[ "$trails" -gt 7 ] || fail "no trails after a run: $trails lit pixels"

quit_program
echo "end_to_end: start-up pixels, a run with $trails lit pixels and Alt+X all as expected"

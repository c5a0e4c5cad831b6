#!/usr/bin/env bash
# Drives the real program in a real X server as a person would. On the bare server: the
# window at the corner, the seven taons of the start-up state on the screen, a run started
# with Enter and stopped with Escape (the lamp tells), the trails, Alt+X ending the program
# with status 0, and a file named on the command line opened at start. Then under openbox, a
# window manager: the frame at the top-left corner of the screen, a visible mark on the
# chosen hand-brake, and Refresh greyed during a run.
# Usage: end_to_end.sh PATH_TO_TESSALINE
set -euo pipefail

program=${1:?usage: end_to_end.sh PATH_TO_TESSALINE}
name=end_to_end
work=$(mktemp -d)
# shellcheck source=scripts/x_session.sh
. "$(dirname "$0")/../../scripts/x_session.sh"
trap cleanup EXIT

# The number of pixels of the field that are not black.
lit() {
  convert "$work/$1.png" -crop "493x526+$field_x+$field_y" +repage -colorspace gray \
    -threshold 0 -format "%[fx:round(mean*w*h)]" info:
}

# The number of plainly green pixels in a rectangle of the client area: shot, x, y, w, h.
green_pixels() {
  convert "$work/$1.png" -crop "$4x$5+$((field_x + $2))+$((field_y + $3))" +repage \
    -fx 'g > r + 0.19 && g > b + 0.19' -format "%[fx:round(mean*w*h)]" info:
}

# The darkest grey level (0 to 255) of the 5 x 5 pixels around a point of the client area.
darkest() {
  convert "$work/$1.png" -crop "5x5+$((field_x + $2 - 2))+$((field_y + $3 - 2))" +repage \
    -colorspace gray -format "%[fx:round(255*minima)]" info:
}

expect_frame_at_corner() {
  local origin
  origin=$(frame_origin)
  [ "$origin" = "0 0" ] || fail "$1: the window's frame stands at ($origin), not at the corner (0 0)"
}

# ---- The bare X server ----
start_xvfb
open_window "$program"
expect_frame_at_corner "no window manager"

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

# A file of 576 zero bytes, named on the command line: every taon at the centre with A zero,
# so the field is black all over, and no error box opens.
head -c 576 /dev/zero >"$work/zeros.tess"
open_window "$program" "$work/zeros.tess"
[ "$(lit start)" -eq 0 ] || fail "the file named at start was not opened: $(lit start) lit pixels"
[ "$(xdotool search --onlyvisible --name '^Tessaline$' | wc -l)" -eq 0 ] ||
  fail "opening the file named at start showed an error box"
quit_program

# ---- Under a window manager ----
start_window_manager
open_window "$program"
expect_frame_at_corner "openbox"

# Hand-brake marks: the box of each brake button in the client area (Panel1 at 493, Panel4
# at 200 in it, the buttons 16 pixels apart from 8, the mark's middle 7 in and 8 down).
brake_mark_x=$((493 + 200 + 7))
brake_mark_y() { echo $((8 + 16 * ($1 - 1) + 8)); }
click_client $((493 + 200 + 44)) "$(brake_mark_y 3)"
sleep 0.5
shot brake
for brake in 1 2 3 4 5; do
  level=$(darkest brake "$brake_mark_x" "$(brake_mark_y "$brake")")
  if [ "$brake" -eq 3 ]; then
    [ "$level" -lt 96 ] || fail "the checked Brake3 shows no dark mark (darkest grey $level)"
  else
    [ "$level" -gt 150 ] || fail "Brake$brake looks checked (darkest grey $level) while Brake3 is"
  fi
done

# Refresh's green caption greys out during a run and comes back after it.
refresh_box=(192 456 97 33)
refresh_box[0]=$((493 + refresh_box[0]))
# Go's centre in the client area.
go_place=($((493 + 192 + 48)) $((488 + 16)))
idle_green=$(green_pixels brake "${refresh_box[@]}")
[ "$idle_green" -gt 50 ] || fail "Refresh shows no green caption while idle ($idle_green pixels)"
click_client "${go_place[@]}"
sleep 1
shot running_wm
[ "$(pixel running_wm "$lamp_x" "$lamp_y")" = "FF0000" ] || fail "Go did not start a run under openbox"
running_green=$(green_pixels running_wm "${refresh_box[@]}")
[ "$running_green" -eq 0 ] || fail "Refresh keeps $running_green green pixels during a run: it does not look disabled"
click_client "${go_place[@]}"
sleep 0.5
shot stopped_wm
[ "$(pixel stopped_wm "$lamp_x" "$lamp_y")" = "800000" ] || fail "Go did not stop the run under openbox"
[ "$(green_pixels stopped_wm "${refresh_box[@]}")" -gt 50 ] || fail "Refresh stays grey after the run"
quit_program

echo "end_to_end: the frame at the corner with and without openbox, start-up pixels, a run with" \
  "$trails lit pixels, Alt+X, a file opened at start, the Brake3 mark and a greyed Refresh all as expected"

#!/usr/bin/env bash
# Drives the real program in a real X server as a person would: checks the seven taons of
# the start-up state on the screen, starts a run with Enter and stops it with Escape (the lamp
# tells), sees the trails, and quits with Alt+X, which must end the program with status 0.
# Usage: end_to_end.sh PATH_TO_TESSALINE
set -euo pipefail

program=${1:?usage: end_to_end.sh PATH_TO_TESSALINE}
work=$(mktemp -d)
xvfb_pid=""
app_pid=""

cleanup() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "end_to_end: $*" >&2
  if [ -s "$work/program.log" ]; then sed 's/^/  program: /' "$work/program.log" >&2; fi
  exit 1
}

# Xvfb chooses a free display itself and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  if grep -q '^[0-9]' "$work/display" 2>/dev/null; then break; fi
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  sleep 0.1
done
grep -q '^[0-9]' "$work/display" || fail "Xvfb gave no display number"
export DISPLAY=":$(head -n1 "$work/display")"

QT_QPA_PLATFORM=xcb "$program" >"$work/program.log" 2>&1 &
app_pid=$!

window=$(timeout 20 xdotool search --sync --onlyvisible --name 'Tessaline' | head -n1) ||
  fail "the window did not appear"
# With no window manager, the keyboard focus must be given to the window by hand.
xdotool windowfocus --sync "$window"
sleep 1

shot() { import -window root "$work/$1.png"; }

# The colour of one screen pixel as RRGGBB.
pixel() { convert "$work/$1.png" -format "%[hex:p{$2,$3}]" info: | cut -c1-6; }

# The field is the black area at the window's top left, below the menu bar.
eval "$(xdotool getwindowgeometry --shell "$window")"
shot start
field_x=$X
field_y=""
for y in $(seq "$Y" $((Y + 60))); do
  if [ "$(pixel start "$((X + 1))" "$y")" = "000000" ]; then field_y=$y; break; fi
done
[ -n "$field_y" ] || fail "no black field below the menu bar"

# The number of pixels of the field that are not black.
lit() {
  convert "$work/$1.png" -crop "493x526+$field_x+$field_y" +repage -colorspace gray \
    -threshold 0 -format "%[fx:round(mean*w*h)]" info:
}

# The start-up state at Sc1: taon i at (260 + round(52 X), 260 + round(52 Y)).
expected=$(awk 'function round(v) { return v < 0 ? -int(-v + 0.5) : int(v + 0.5) }
  BEGIN {
    split("4.127 4.084 4.47 -1.454 -1.414 -1.798 1.336", x, " ")
    split("-0.032 0.388 0.215 0.403 -0.0175 0.158 0.175", y, " ")
    split("00FF00 FF0000 00FFFF 00FF00 FF0000 00FFFF FFFFFF", colour, " ")
    for (i = 1; i <= 7; i++) print 260 + round(x[i] * 52), 260 + round(y[i] * 52), colour[i]
  }')
while read -r px py colour; do
  seen=$(pixel start $((field_x + px)) $((field_y + py)))
  [ "$seen" = "$colour" ] || fail "pixel ($px, $py) is $seen, not $colour"
done <<<"$expected"
[ "$(lit start)" -eq 7 ] || fail "the start-up field shows $(lit start) lit pixels, not 7"

# The centre of the lamp ShapeRed: maroon while stopped, red while running.
lamp_x=$((field_x + 493 + 160 + 16))
lamp_y=$((field_y + 456 + 16))
[ "$(pixel start $lamp_x $lamp_y)" = "800000" ] || fail "the lamp is not maroon at start"

# Enter starts a run, Escape stops it; the taons have left trails.
xdotool key Return
sleep 1.5
shot running
[ "$(pixel running $lamp_x $lamp_y)" = "FF0000" ] || fail "Enter did not start a run"
[ "$(lit running)" -gt 7 ] || fail "the field is not repainted during a run"
xdotool key Escape
sleep 0.5
shot stopped
[ "$(pixel stopped $lamp_x $lamp_y)" = "800000" ] || fail "Escape did not stop the run"
trails=$(lit stopped)
[ "$trails" -gt 7 ] || fail "no trails after a run: $trails lit pixels"

# Alt+X quits.
xdotool key alt+x
for _ in $(seq 100); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end after Alt+X"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "end_to_end: start-up pixels, a run with $trails lit pixels and Alt+X all as expected"

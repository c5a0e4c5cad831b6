# Shared by the scripts that drive the real window (tests/ui/end_to_end.sh, bench/startup.sh,
# bench/window_soak.sh, bench/window_loop.sh, scripts/screenshots.sh,
# scripts/guide_pictures.sh), which source it: the checks before a picture script starts, an
# Xvfb server of their own, a window manager on it if they ask for one, the program started in
# it, where its field and lamp are, and what the start-up state shows. The sourcing script sets
# `name` (for messages) and `work` (a scratch folder) first.

xvfb_pid=""
wm_pid=""
app_pid=""

stop_program() {
  if [ -n "$app_pid" ]; then
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
  fi
}

cleanup() {
  stop_program
  stop_window_manager
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}

fail() {
  echo "$name: $*" >&2
  if [ -s "$work/program.log" ]; then sed 's/^/  program: /' "$work/program.log" >&2; fi
  exit 1
}

# The checks of a script that makes pictures in a session, before anything is drawn: it stops,
# with the reason, unless each program named is built and the tools that the session drives are
# installed. It takes the script's end and interrupts first, so that they stop the session and
# clear `work`.
prepare_session() {
  trap cleanup EXIT
  trap 'exit 130' INT TERM
  local file tool
  for file in "$@"; do
    [ -x "$file" ] || fail "no program at $file (build it first, or pass another build: see the usage)"
  done
  for tool in Xvfb xdotool xwininfo import convert; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh)"
  done
}

# Xvfb chooses a free display itself and writes its number, with a newline, once it accepts
# clients; the number is read only when its line is whole, since a display of two digits read
# half-written would name another server. -noreset: by default the server resets when its last
# client leaves, and a client that connects during the reset (openbox, after the program has
# quit) is refused.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" \
    2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    if [ "$(wc -l <"$work/display" 2>/dev/null || echo 0)" -ge 1 ]; then break; fi
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    sleep 0.1
  done
  grep -q '^[0-9]' "$work/display" || fail "Xvfb gave no display number"
  export DISPLAY=":$(head -n1 "$work/display")"
}

# Starts openbox on the server and waits until it manages the screen; sets wm_pid.
start_window_manager() {
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 100); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then return 0; fi
    kill -0 "$wm_pid" 2>/dev/null || fail "openbox did not start: $(cat "$work/openbox.log")"
    sleep 0.1
  done
  fail "openbox did not take the screen"
}

stop_window_manager() {
  if [ -n "$wm_pid" ]; then
    kill "$wm_pid" 2>/dev/null || true
    wait "$wm_pid" 2>/dev/null || true
    wm_pid=""
  fi
}

# Starts the program, with any further arguments, and sets app_pid; the program's own
# process, so /proc/$app_pid is its.
start_program() {
  QT_QPA_PLATFORM=xcb "$@" >"$work/program.log" 2>&1 &
  app_pid=$!
}

# The screen position of the window's top-left corner, frame included, as "x y". Under a
# window manager the frame's extents are waited for; with none there is no frame.
frame_origin() {
  local extents="" x y
  if [ -n "$wm_pid" ]; then
    for _ in $(seq 50); do
      extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null |
        sed -n 's/^.* = \([0-9]*\), [0-9]*, \([0-9]*\), [0-9]*$/\1 \2/p')
      [ -n "$extents" ] && break
      sleep 0.1
    done
    [ -n "$extents" ] || fail "the window manager gave the window no frame extents"
  else
    extents="0 0"
  fi
  x=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ { print $4 }')
  y=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ { print $4 }')
  set -- $extents
  echo "$((x - $1)) $((y - $2))"
}

# Waits for the main window and gives it the keyboard focus (without a window manager no one
# else does); sets `window`.
focus_window() {
  window=$(timeout 20 xdotool search --sync --onlyvisible --name 'Tessaline' | head -n1) ||
    fail "the window did not appear"
  xdotool windowfocus --sync "$window"
}

shot() { import -window root "$work/$1.png"; }

# The colour of one screen pixel of a shot as RRGGBB.
pixel() { convert "$work/$1.png" -format "%[hex:p{$2,$3}]" info: | cut -c1-6; }

# Finds the field (the black area at the window's top left, below the menu bar) and the
# centre of the lamp ShapeRed in a shot of the painted window; sets field_x, field_y,
# lamp_x, lamp_y. The shot's column below the menu bar is read in one call, not one call
# for each row of it, which took the most of a picture script's time.
locate_field() {
  # xwininfo, not xdotool: under a window manager xdotool counts the frame in twice.
  local X Y
  X=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ { print $4 }')
  Y=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ { print $4 }')
  shot "$1"
  field_x=$X
  field_y=$(convert "$work/$1.png" -crop "1x61+$((X + 1))+$Y" +repage txt:- |
    awk -F '[,:]' -v top="$Y" '/#000000/ { print top + $2; exit }')
  [ -n "$field_y" ] || fail "no black field below the menu bar"
  lamp_x=$((field_x + 493 + 160 + 16))
  lamp_y=$((field_y + 456 + 16))
}

# Clicks the point (x, y) of the client area, found by locate_field.
click_client() {
  xdotool mousemove --sync "$((field_x + $1))" "$((field_y + $2))" click 1
}

# The colour of the lamp ShapeRed now: 800000 (maroon) while stopped, FF0000 while running.
lamp() {
  shot lamp
  pixel lamp "$lamp_x" "$lamp_y"
}

# Waits for the lamp ShapeRed to show a colour as RRGGBB; fails after about 3 seconds.
wait_for_lamp() {
  for _ in $(seq 30); do
    [ "$(lamp)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# Starts the program (with any further arguments), gives its window the focus, lets it paint
# and finds its field and lamp in the shot "start".
open_window() {
  start_program "$@"
  focus_window
  sleep 1
  locate_field start
}

# Asks the program to close with Alt+X and waits for it to end; fails unless it ends with
# status 0.
quit_program() {
  xdotool key alt+x
  for _ in $(seq 100); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app_pid" 2>/dev/null && fail "the program did not end after Alt+X"
  local status=0
  wait "$app_pid" || status=$?
  app_pid=""
  [ "$status" -eq 0 ] || fail "the program ended with status $status"
}

# The pixels of the start-up state at Sc1, one line per taon: x and y in the field, then the
# colour as RRGGBB; taon i is at (260 + round(52 X), 260 + round(52 Y)).
start_up_pixels() {
  awk 'function round(v) { return v < 0 ? -int(-v + 0.5) : int(v + 0.5) }
    BEGIN {
      split("4.127 4.084 4.47 -1.454 -1.414 -1.798 1.336", x, " ")
      split("-0.032 0.388 0.215 0.403 -0.0175 0.158 0.175", y, " ")
      split("00FF00 FF0000 00FFFF 00FF00 FF0000 00FFFF FFFFFF", colour, " ")
      for (i = 1; i <= 7; i++) print 260 + round(x[i] * 52), 260 + round(y[i] * 52), colour[i]
    }'
}

# One field of /proc/<pid>/status in KiB (VmRSS, VmHWM).
memory_kib() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/status"; }

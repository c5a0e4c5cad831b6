#!/usr/bin/env bash
# Makes the pictures of the guide to the experiment (docs/guide.md) with the programs
# themselves: the field after a run of each Structure, form, hand-brake and scale drawn by
# tessaline-run --png, a heat map drawn by tessaline-sweep --map, and the window in the middle of
# an experiment, taken in a private Xvfb server as scripts/screenshots.sh takes the README's.
# Usage: scripts/guide_pictures.sh [OUT_DIR] [BUILD_DIR]
#   OUT_DIR    where the pictures go (default docs/guide)
#   BUILD_DIR  the build whose programs draw them (default build)
# Every run but the window's gives the same pixels on every machine; the window's run lasts a
# few seconds of wall-clock time, so its trails depend on the machine's speed.
set -euo pipefail
# Folders given are taken from where the script is called; the defaults from the clone.
out_dir=${1:+$(realpath -m -- "$1")}
build_dir=${2:+$(realpath -m -- "$2")}
cd "$(dirname "$0")/.."
out_dir=${out_dir:-docs/guide}
build_dir=${build_dir:-build}
runner=$build_dir/src/run/tessaline-run
sweep=$build_dir/src/sweep/tessaline-sweep
program=$build_dir/src/ui/tessaline
for file in "$runner" "$sweep" "$program"; do
  [ -x "$file" ] || { echo "no program at $file (build it first, or pass the build folder)" >&2; exit 1; }
done
for tool in Xvfb xdotool xwininfo import; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
mkdir -p "$out_dir"

name=guide_pictures
work=$(mktemp -d)
# shellcheck source=scripts/x_session.sh
. scripts/x_session.sh
trap cleanup EXIT
trap 'exit 130' INT TERM

# The programs draw into the scratch folder, where each output gets its provenance file beside
# it; only the pictures go into OUT_DIR.
keep() { cp "$work/$1" "$out_dir/$1"; }

# The field after a run: name, then the arguments of tessaline-run. Each picture is chosen to
# show what the guide says of it, at a scale that holds its trails.
fields=(
  "startup-e|--form E --steps 20000 --scale 2"
  "form-pe|--form PE --steps 20000 --scale 2"
  "form-pes|--form PES --steps 20000 --scale 3"
  "form-pese|--form PESE --steps 20000 --scale 3"
  "rocket|--preset Rocket --steps 10000 --scale 4"
  "reversible-rotor|--preset ReversibleRotor --steps 20000 --scale 2"
  "dispersible-rotor|--preset DispersibleRotor --steps 20000 --scale 3"
  "sling1|--preset Sling1 --steps 20000 --scale 2"
  "sling2|--preset Sling2 --steps 20000 --scale 4"
  "baron-m|--preset BaronM --steps 8000 --scale 4"
  "baron-m-and-horse|--preset BaronMandHorse --steps 12000 --scale 3"
  "elementary-swifter|--preset ElementarySwifter --steps 8000 --scale 4"
  "no-swifter|--preset NoSwifter --steps 20000 --scale 1"
  "rotor-brake3|--preset ReversibleRotor --brake 3 --steps 20000 --scale 2"
  "rotor-brake4|--preset ReversibleRotor --brake 4 --steps 20000 --scale 2"
  "rotor-sc1|--preset ReversibleRotor --steps 4000 --scale 1"
  "rotor-sc3|--preset ReversibleRotor --steps 4000 --scale 3"
)
for row in "${fields[@]}"; do
  picture=${row%%|*}
  read -r -a arguments <<<"${row#*|}"
  "$runner" "${arguments[@]}" --png "$work/$picture.png" --quiet
  keep "$picture.png"
done

# How BaronM's drift depends on two parameters of its taon 2.
"$sweep" --preset BaronM --steps 2000 --vary C2=0.4235:0.4245:11 --vary D2=1.9:2.1:11 \
  --map drift="$work/baron-m-drift.png" --quiet >/dev/null
keep baron-m-drift.png

# The window: DispersibleRotor loaded by Refresh, ShowTime ticked, the scale Sc3, a few seconds
# of a run and Stop. Its two triangles have left the field by then, so the field shows the same
# trails on a slow machine as on a fast one. The places are those of the controls in the client
# area, as in screenshots.sh.
# x_session.sh's locate_field, reading the shot once for the whole column below the menu bar
# rather than once for each row of it, which takes the most of this script's time.
locate_field() {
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

readonly panel1_left=493
readonly structure_x=$((panel1_left + 16 + 30)) structure_y=$((400 + 8))
readonly show_time_x=$((panel1_left + 96 + 8)) show_time_y=$((32 + 8))
readonly scale_x=$((panel1_left + 8 + 88 + 8)) scale_y=$((80 + 16 + 8))
readonly refresh_x=$((panel1_left + 192 + 48)) refresh_y=$((456 + 16))
readonly go_x=$((panel1_left + 192 + 48)) go_y=$((488 + 16))

wait_for_lamp() {  # wanted colour of ShapeRed as RRGGBB; fails after about 3 seconds
  for _ in $(seq 30); do
    [ "$(lamp)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# The pointer leaves Go before each click: xdotool's mousemove --sync to the place where the
# pointer already is waits for a motion that never comes, some 15 seconds.
click_go() {
  xdotool mousemove 0 0
  click_client "$go_x" "$go_y"
}

press_go() {  # the colour that the lamp ShapeRed must show afterwards
  click_go
  wait_for_lamp "$1" && return 0
  click_go
  wait_for_lamp "$1" || fail "Go did not take: ShapeRed is $(lamp), expected $1"
}

start_xvfb
open_window "$program"
for place in "$structure_x $structure_y" "$refresh_x $refresh_y" \
  "$show_time_x $show_time_y" "$scale_x $scale_y"; do
  # shellcheck disable=SC2086  # the two numbers of a place
  click_client $place
  sleep 0.3
done
press_go FF0000
sleep 3
press_go 800000
sleep 0.5
import -window "$window" "$out_dir/window.png"
stop_program

echo "wrote $(find "$out_dir" -maxdepth 1 -name '*.png' | wc -l) pictures into $out_dir"

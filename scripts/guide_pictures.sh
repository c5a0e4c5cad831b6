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

name=guide_pictures
work=$(mktemp -d)
# shellcheck source=scripts/x_session.sh
. scripts/x_session.sh
prepare_session "$runner" "$sweep" "$program"
mkdir -p "$out_dir"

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
readonly panel1_left=493
readonly structure_x=$((panel1_left + 16 + 30)) structure_y=$((400 + 8))
readonly show_time_x=$((panel1_left + 96 + 8)) show_time_y=$((32 + 8))
readonly scale_x=$((panel1_left + 8 + 88 + 8)) scale_y=$((80 + 16 + 8))
readonly refresh_x=$((panel1_left + 192 + 48)) refresh_y=$((456 + 16))
readonly go_x=$((panel1_left + 192 + 48)) go_y=$((488 + 16))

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

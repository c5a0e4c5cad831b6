#!/usr/bin/env bash
# The tessaline-run of another machine gives, byte for byte, what the x86-64 one gives: the
# taon files, tables, traces, pictures, messages and exit statuses of a handful of runs (the
# presets, a file continued under the hand-brake, the law's forms under TableOfData, a step
# that fails, the comma locale, bad arguments). Their sidecars agree but for what is the
# machine's (the command line with its program's path, the number type, the processor and
# system), and the other machine's --verify replays every sidecar of the x86-64 runs to the
# same bits.
# Usage: same_output_as_x86_64.sh [--png-pixels] LOCPATH X86_64_RUN RUN...
#   --png-pixels   the other one writes its PNGs without libpng (the WebAssembly one): their
#                  pixels and text chunks must be the x86-64 ones, their bytes need not
#   LOCPATH        the folder of the tests' comma locale de_DE.UTF-8
#   X86_64_RUN     the x86-64 tessaline-run
#   RUN...         the command that runs the other one (an emulator, its arguments, the program)
set -euo pipefail
png_pixels=false
if [ "$1" = --png-pixels ]; then
  png_pixels=true
  shift
fi
# The cases run in scratch folders, so the paths given are made absolute.
locpath=$(realpath "$1")
reference=$(realpath "$2")
shift 2
other=("${@:1:$#-1}" "$(realpath "${!#}")")

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

# One case a line: a name, then the arguments; the outputs go to the side's current folder.
cases=(
  "rotor --preset ReversibleRotor --steps 500 --show --out rotor.tess --trace rotor.csv --every 100 --png rotor.png --scale 2"
  "braked --file rotor.tess --structure ReversibleRotor --brake 3 --steps 300 --show --out braked.tess"
  "table-e --steps 300 --show --hash --out table-e.tess"
  "table-pese --form PESE --steps 300 --show"
  "failing-step --file zero.tess --steps 5 --show --out zero-out.tess --trace zero.csv --every 1 --png zero.png"
  "missing-file --file missing.tess --show"
  "bad-brake --preset Rocket --brake 6"
  "help --help"
)
for preset in Rocket DispersibleRotor Sling1 Sling2 BaronM BaronMandHorse ElementarySwifter NoSwifter; do
  cases+=("$preset --preset $preset --steps 200 --show --out $preset.tess --png $preset.png")
done

# Runs every case with one program, each case's standard output, standard error and exit
# status into files of its name.
run_all() {
  local side=$1
  shift
  mkdir "$folder/$side"
  cd "$folder/$side"
  head -c 576 /dev/zero >zero.tess  # B = 0: the first step divides by zero
  local line name rest status
  local -a arguments
  for line in "${cases[@]}"; do
    read -r name rest <<<"$line"
    read -ra arguments <<<"$rest"
    status=0
    "$@" "${arguments[@]}" >"$name.out" 2>"$name.err" || status=$?
    echo "$status" >"$name.status"
  done
  status=0
  LC_ALL=de_DE.UTF-8 LOCPATH=$locpath "$@" --preset NoSwifter --steps 300 --show \
    --trace comma.csv --every 100 >comma.out 2>comma.err || status=$?
  echo "$status" >comma.status
  cd - >/dev/null
}

run_all x86-64 "$reference"
run_all other "${other[@]}"

# The x86-64 side must have run as intended, or the two could agree on nothing.
for expected in "rotor 0" "failing-step 1" "missing-file 3" "bad-brake 2" "comma 0"; do
  read -r name status <<<"$expected"
  if [ "$(cat "$folder/x86-64/$name.status")" != "$status" ]; then
    echo "the x86-64 run '$name' ended with $(cat "$folder/x86-64/$name.status"), not $status:" >&2
    cat "$folder/x86-64/$name.err" >&2
    exit 1
  fi
done
grep -q , "$folder/x86-64/comma.out" || { echo "the comma locale was not used" >&2; exit 1; }

if $png_pixels; then
  diff -r --exclude='*.provenance.json' --exclude='*.png' "$folder/x86-64" "$folder/other"
  pictures=0
  for picture in "$folder"/x86-64/*.png; do
    name=$(basename "$picture")
    [ -e "$folder/other/$name" ] || { echo "no $name from the other machine" >&2; exit 1; }
    # The pixels, and the text chunks (identify lists them), the same; the bytes may differ.
    cmp <(convert "$picture" rgb:-) <(convert "$folder/other/$name" rgb:-) ||
      { echo "$name: other pixels from the other machine" >&2; exit 1; }
    diff <(identify -verbose "$picture" | sed -n '/^  Properties:/,/^  Artifacts:/p' | grep -v 'date:\|signature:') \
      <(identify -verbose "$folder/other/$name" | sed -n '/^  Properties:/,/^  Artifacts:/p' | grep -v 'date:\|signature:')
    pictures=$((pictures + 1))
  done
  [ "$pictures" -gt 0 ] || { echo "the x86-64 runs drew no picture" >&2; exit 1; }
else
  diff -r --exclude='*.provenance.json' "$folder/x86-64" "$folder/other"
fi
machines='^  "(command_line|number_type)": |^    "(processor|operating_system)": '
sidecars=0
for sidecar in "$folder"/x86-64/*.provenance.json; do
  name=$(basename "$sidecar")
  # A picture's file hash is its encoder's; its pixels' hash must agree.
  file_hash='^$'
  if $png_pixels && [[ $name == *.png.provenance.json ]]; then file_hash='^    "sha256": '; fi
  diff <(grep -vE "$machines" "$sidecar" | grep -vE "$file_hash") \
    <(grep -vE "$machines" "$folder/other/$name" | grep -vE "$file_hash")
  said=$(cd "$folder/x86-64" && "${other[@]}" --verify "$name" --quiet) ||
    { echo "--verify $name on the other machine: $said"; exit 1; }
  [ "$said" = "same bits" ] || { echo "--verify $name on the other machine: $said"; exit 1; }
  sidecars=$((sidecars + 1))
done
[ "$sidecars" -gt 0 ] || { echo "the x86-64 runs left no sidecar"; exit 1; }
echo "the same $(find "$folder/x86-64" -type f | wc -l) files from both, and $sidecars sidecars" \
  "of x86-64 replayed to the same bits"

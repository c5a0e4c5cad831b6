#!/usr/bin/env bash
# tessaline-run writes the same taon file natively and under qemu-x86_64, whose x87 is
# emulated in software: a trajectory does not depend on the machine.
set -euo pipefail
run=$1
qemu=$2
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
arguments=(--preset ReversibleRotor --steps 2000 --quiet)
"$run" "${arguments[@]}" --out "$folder/native.tess"
"$qemu" "$run" "${arguments[@]}" --out "$folder/qemu.tess"
cmp "$folder/native.tess" "$folder/qemu.tess"

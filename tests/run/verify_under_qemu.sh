#!/usr/bin/env bash
# The sidecars that tessaline-run writes natively are replayed to the same bits under
# qemu-x86_64's qemu64 processor, whose x87 is emulated in software and which has neither FMA
# nor AVX2: what a sidecar records is enough to run the run again on another machine. A
# changed record is found there all the same.
set -euo pipefail
run=$1
qemu=$2
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder"
"$run" --preset Sling2 --brake 2 --steps 1500 --quiet --out o.tess --trace t.csv --every 100 \
  --png p.png --scale 2
for output in o.tess t.csv p.png; do
  said=$("$qemu" -cpu qemu64 "$run" --verify "$output.provenance.json" --quiet)
  [ "$said" = "same bits" ] || { echo "$output under qemu64: $said"; exit 1; }
done
printf '\001' | dd of=o.tess bs=1 seek=100 conv=notrunc status=none
status=0
"$qemu" -cpu qemu64 "$run" --verify o.tess.provenance.json --quiet >said || status=$?
[ "$status" = 1 ] && grep -q '^final record of o.tess differs: ' said ||
  { echo "a changed record under qemu64 gave status $status: $(cat said)"; exit 1; }
echo "the same bits under qemu64 for the three outputs"

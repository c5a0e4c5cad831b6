#!/usr/bin/env bash
# The README's GNU parallel line on this machine (the login ':' is the local one, so no ssh):
# four shards of a sweep, merged, must be the table of the same sweep run in one go.
set -euo pipefail
sweep=$(realpath "$1")
command -v parallel >/dev/null || { echo "skipped: GNU parallel is not installed (scripts/install-deps.sh installs it)"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
plan=(--preset Rocket --steps 40 --vary B3=0.3,0.4,0.5 --vary SpeedY2=0:0.2:3)

parallel --will-cite -j 1 -S : --workdir "$scratch" \
  "$sweep" "${plan[@]}" --shard {}/4 --results shard-{}.csv --resume --quiet ::: 0 1 2 3
"$sweep" merge merged.csv shard-{0,1,2,3}.csv
"$sweep" "${plan[@]}" --quiet --results local.csv
cmp merged.csv local.csv || { diff merged.csv local.csv | head -20; exit 1; }
echo "four shards through GNU parallel, merged, are the local table"

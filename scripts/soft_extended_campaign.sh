#!/usr/bin/env bash
# The long campaign of SoftExtended against the x87, outside the test suite: the random and
# midpoint tests of the differential test with N random cases each (default 10^9, so some
# billions of operations in all), split over every core, each share from a seed of its own.
#   scripts/soft_extended_campaign.sh [N]
# BUILD=dir takes the test from another build (default build), JOBS=n runs n shares (default
# every core), SEED=s moves every share's seed. Prints each share's result and the first
# differences found; exits non-zero if any share found one.
set -euo pipefail
cd "$(dirname "$0")/.."

total=${1:-1000000000}
build=${BUILD:-build}
base_seed=${SEED:-5000}
test_binary="$build/tests/numeric/soft_extended_test"
if [[ ! -x $test_binary ]]; then
  echo "no $test_binary: build first (cmake --build $build --target soft_extended_test)" >&2
  exit 2
fi
cores=${JOBS:-$(nproc)}
share=$(( (total + cores - 1) / cores ))
echo "SoftExtended against the x87: $total random cases per test, $cores shares of $share"

pids=()
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
for ((i = 0; i < cores; ++i)); do
  TESSALINE_SOFT_EXTENDED_COUNT=$share TESSALINE_SOFT_EXTENDED_SEED=$((base_seed + i)) \
    "$test_binary" --gtest_filter='*RandomOperands*:*Midpoints*' > "$logs/share-$i.log" 2>&1 &
  pids+=($!)
done
status=0
for ((i = 0; i < cores; ++i)); do
  if wait "${pids[$i]}"; then
    echo "share $i (seed $((base_seed + i))): no difference"
  else
    echo "share $i (seed $((base_seed + i))): DIFFERENCES"
    grep -A1 'Failure' "$logs/share-$i.log" | grep -v -e 'Failure' -e '^--' | head -20
    status=1
  fi
done
exit $status

#!/usr/bin/env bash
# The long campaign of Exp and Ln against MPFR, outside the test suite: N arguments of each
# function (default 10^9), split over every core, each share from a seed of its own.
#   scripts/exp_ln_campaign.sh [N]
# BUILD=dir takes the test from another build (default build), JOBS=n runs n shares (default
# every core). Prints each share's result; exits non-zero if any share found a difference.
set -euo pipefail
cd "$(dirname "$0")/.."

total=${1:-1000000000}
build=${BUILD:-build}
test_binary="$build/tests/numeric/exp_ln_test"
if [[ ! -x $test_binary ]]; then
  echo "no $test_binary: build first (cmake --build $build --target exp_ln_test)" >&2
  exit 2
fi
cores=${JOBS:-$(nproc)}
share=$(( (total + cores - 1) / cores ))
echo "Exp and Ln: $total arguments each, $cores shares of $share"

pids=()
logs=$(mktemp -d)
for ((i = 0; i < cores; ++i)); do
  TESSALINE_EXP_LN_COUNT=$share TESSALINE_EXP_LN_SEED=$((1000 + i)) \
    "$test_binary" --gtest_also_run_disabled_tests --gtest_filter='DISABLED_Campaign.*' \
    > "$logs/share-$i.log" 2>&1 &
  pids+=($!)
done
status=0
for ((i = 0; i < cores; ++i)); do
  if wait "${pids[$i]}"; then
    echo "share $i (seed $((1000 + i))): every result correctly rounded"
  else
    echo "share $i (seed $((1000 + i))): FAILED"
    grep -A2 'Failure' "$logs/share-$i.log" | head -20
    status=1
  fi
done
rm -rf "$logs"
exit $status

#!/usr/bin/env bash
# One shard of a tessaline-sweep per task of a Slurm job array. Submit it with the sweep's
# plan as arguments, one task per shard, from a folder that every node sees:
#
#   sbatch --array=0-99 --cpus-per-task=8 scripts/sweep-array.sh \
#       --preset Rocket --steps 20000 --vary B3=0.2:0.6:41 --vary C3=0.3:0.5:41
#
# Task K of N writes shard-K.csv beside a journal; a task that is requeued or submitted again
# goes on from its journal (--resume). When every task is done:
#
#   tessaline-sweep merge results.csv shard-*.csv
#
# The array must be numbered 0 to N-1. TESSALINE_SWEEP names the program when it is not on
# the PATH; TESSALINE_SHARDS the folder of the shards (default: the submission folder).
#SBATCH --job-name=tessaline-sweep
#SBATCH --output=tessaline-sweep-%A_%a.log
set -euo pipefail
sweep=${TESSALINE_SWEEP:-tessaline-sweep}
shards=${TESSALINE_SHARDS:-${SLURM_SUBMIT_DIR:-.}}
exec "$sweep" "$@" --shard "$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT" \
  --jobs "${SLURM_CPUS_PER_TASK:-1}" --results "$shards/shard-$SLURM_ARRAY_TASK_ID.csv" \
  --resume --quiet

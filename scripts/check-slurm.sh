#!/usr/bin/env bash
# One share of a check on a Slurm cluster: an array job of N tasks, task K
# checking the K-th of N shares of PATH... into REPORTS/share-K.jsonl.
#
#   sbatch --array=1-N scripts/check-slurm.sh REPORTS PATH...
#   cat REPORTS/share-*.jsonl > report.jsonl      # once every task has ended
#
# Submit the same command again after a task was cut short (a time limit, a
# node lost): each task resumes its own report and checks only what it does
# not hold. PATH must be the same path on every node; the share of a file
# depends only on its path below PATH. Each task uses the CPUs Slurm gives it.
#SBATCH --job-name=auscult-check
#SBATCH --cpus-per-task=2
#SBATCH --output=auscult-check-%A-%a.log
set -euo pipefail

if (($# < 2)) || [[ -z "${SLURM_ARRAY_TASK_ID:-}" ]]; then
  sed -n '2,11p' "$0" >&2
  exit 64
fi
reports="$1"
shift
# The array's size: its highest index when it runs 1 to N.
shares="${SLURM_ARRAY_TASK_COUNT:-${SLURM_ARRAY_TASK_MAX:?}}"
mkdir -p "$reports"
exec "${AUSCULT_CLI:-auscult-cli}" check -j "${SLURM_CPUS_PER_TASK:-2}" \
  --shard "$SLURM_ARRAY_TASK_ID/$shares" --resume "$reports/share-$SLURM_ARRAY_TASK_ID.jsonl" "$@"

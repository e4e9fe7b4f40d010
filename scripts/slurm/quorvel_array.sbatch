#!/bin/bash
# One task of a detection range spread over a Slurm job array. Submit it from
# the folder the settings' relative paths start in, with the range's indices:
#
#   sbatch --array=$(scripts/slurm/quorvel_array.sh array my.conf) \
#          scripts/slurm/quorvel_array.sbatch my.conf
#
# Size the resources below on one task of your data (sacct's Elapsed and
# MaxRSS of a trial task; without accounting, GNU time's: see
# docs/batch-scheduler.md).
#SBATCH --job-name=quorvel
#SBATCH --cpus-per-task=4
#SBATCH --mem=4G
#SBATCH --time=02:00:00
#SBATCH --output=quorvel_%A_%a.out

# Slurm runs a copy of this file from its spool folder: the script beside it
# is found from the submit folder (or QUORVEL_ARRAY at submission).
exec "${QUORVEL_ARRAY:-scripts/slurm/quorvel_array.sh}" task "$@"

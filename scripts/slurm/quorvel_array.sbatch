#!/bin/bash
# One task of a detection range spread over a Slurm job array. Submit the
# range from the folder the settings' relative paths start in:
#
#   scripts/slurm/quorvel_array.sh submit my.conf
#
# which runs sbatch with the range's --array indices and a --comment that
# marks the array as that of my.conf (check finds its waiting tasks by it).
# A batch script of your own: name it in the settings (SBATCH_FILE).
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
# is the one submit names after the settings (and in QUORVEL_ARRAY), else
# found from the submit folder.
exec "${2:-${QUORVEL_ARRAY:-scripts/slurm/quorvel_array.sh}}" task "$1"

#!/usr/bin/env bash
# How long `quorvel_array.sh check` takes on a busy cluster: a year of day
# tasks beside 20,000 array tasks of other users in squeue's listing, the
# tasks never started, then all waiting in an array of their own. Prints
# the median of 5 runs of each. slurm_check_bench.sh <checkout>
set -uo pipefail
array=$1/scripts/slurm/quorvel_array.sh
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
us=$'\037'
for ((i = 0; i < 20000; ++i)); do
  echo "$((900000 + i / 100))_$((i % 100))${us}PENDING$us/home/u$((i % 50))$us(null)$us/home/u$((i % 50))/job.sh x.conf"
done > others
for ((i = 0; i < 365; ++i)); do
  echo "500_$i${us}PENDING$us$work${us}quorvel_array $work/year.conf${us}quorvel_array.sbatch year.conf"
done | cat others - > waiting
mkdir bin
printf '#!/bin/bash\ncat %q/listing\n' "$work" > bin/squeue
chmod +x bin/squeue
printf 'path_templ= t/\npath_cont= c/\npath_out= o/\n1D_velmod= m\nf_naming= YYYYMMDD.sta\n' > year.inp
printf 'QUORVEL=q\nBASE_INP=year.inp\nRANGE_START=2019010100\nRANGE_END=2020010100\nTASK_HOURS=24\nOUT_ROOT=out\n' > year.conf
for listing in others waiting; do
  cp "$listing" listing
  times=()
  for _ in 1 2 3 4 5; do
    start=$(date +%s%N)
    PATH="$work/bin:$PATH" "$array" check year.conf > /dev/null
    times+=($((($(date +%s%N) - start) / 1000000)))
  done
  mapfile -t sorted < <(printf '%s\n' "${times[@]}" | sort -n)
  echo "check, 365 tasks, 20000 other jobs listed, tasks $( [ $listing = others ] && echo "never started" || echo "waiting"): median ${sorted[2]} ms of 5 (${times[*]})"
done

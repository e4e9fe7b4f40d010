#!/usr/bin/env bash
# How long `quorvel_array.sh check` takes on a busy cluster: a year of day
# tasks beside 20,000 jobs of others in squeue's listing (array tasks, then
# plain jobs of a command each), the tasks never started, then all waiting
# in an array of their own; and beside 20,000 tasks of the user's own
# arrays of 200 other settings files. squeue answers in the fields --format
# asks for (%i %T %U %V %Z %k %o), whatever their order, and lists every
# job whatever filter it is given. Prints the median of 5 runs of each.
# slurm_check_bench.sh <checkout>
set -uo pipefail
array=$1/scripts/slurm/quorvel_array.sh
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
us=$'\037'
me=$(id -u)
other=$((me + 1))
# Each job's fields in the order i T U V Z k o.
row() { local IFS=$us; echo "$*"; }
for ((i = 0; i < 20000; ++i)); do
  row "$((900000 + i / 100))_$((i % 100))" PENDING "$((other + i % 50))" 2026-12-14T09:00:00 "/home/u$((i % 50))" "(null)" "/home/u$((i % 50))/job.sh x.conf"
done > others
for ((i = 0; i < 20000; ++i)); do
  row "$((700000 + i))" PENDING "$((other + i % 500))" 2026-12-14T09:00:00 "/home/u$((i % 500))/run" "(null)" "/home/u$((i % 500))/run/job$i.sh /home/u$((i % 500))/in$i.dat --opt x"
done > plain
mkdir own
for ((i = 0; i < 20000; ++i)); do
  row "$((800000 + i / 100))_$((i % 100))" PENDING "$me" 2026-12-14T09:00:00 "$work" "quorvel_array $work/own/s$((i / 100)).conf" "quorvel_array.sbatch own/s$((i / 100)).conf"
done > mine
for ((i = 0; i < 365; ++i)); do
  row "500_$i" PENDING "$me" 2026-12-14T09:00:00 "$work" "quorvel_array $work/year.conf" "quorvel_array.sbatch year.conf"
done | cat others - > waiting
mkdir bin
cat > bin/squeue << SH
#!/bin/bash
for a in "\$@"; do [[ \$a == --format=* ]] && format=\${a#--format=}; done
LC_ALL=C awk -v format="\$format" 'BEGIN { FS = OFS = "\037"; n = split("iTUVZko", l, ""); for (c = 1; c <= n; ++c) at[l[c]] = c
  k = split(format, f, "%"); for (c = 2; c <= k; ++c) want[c - 1] = at[substr(f[c], 1, 1)]; k-- }
  { line = \$want[1]; for (c = 2; c <= k; ++c) line = line OFS \$want[c]; print line }' '$work/listing'
SH
chmod +x bin/squeue
printf 'path_templ= t/\npath_cont= c/\npath_out= o/\n1D_velmod= m\nf_naming= YYYYMMDD.sta\n' > year.inp
printf 'QUORVEL=q\nBASE_INP=year.inp\nRANGE_START=2019010100\nRANGE_END=2020010100\nTASK_HOURS=24\nOUT_ROOT=out\n' > year.conf
for ((i = 0; i < 200; ++i)); do
  printf 'QUORVEL=q\nBASE_INP=year.inp\nRANGE_START=2019010100\nRANGE_END=2019041100\nTASK_HOURS=24\nOUT_ROOT=own%d\n' "$i" > "own/s$i.conf"
done
for listing in others plain waiting mine; do
  cp "$listing" listing
  times=()
  for _ in 1 2 3 4 5; do
    start=$(date +%s%N)
    PATH="$work/bin:$PATH" "$array" check year.conf > /dev/null
    times+=($((($(date +%s%N) - start) / 1000000)))
  done
  mapfile -t sorted < <(printf '%s\n' "${times[@]}" | sort -n)
  case $listing in
    others) what="20000 array tasks of others listed, tasks never started" ;;
    plain) what="20000 plain jobs of others listed, tasks never started" ;;
    waiting) what="20000 array tasks of others listed, tasks waiting" ;;
    mine) what="20000 tasks of 200 own arrays of other settings listed, tasks never started" ;;
  esac
  echo "check, 365 tasks, $what: median ${sorted[2]} ms of 5 (${times[*]})"
done

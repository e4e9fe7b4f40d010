#!/usr/bin/env bash
# A job bound to the first half of the CPUs while busy shells hold the other
# half, against the same job with the other half idle: Kernel_Scan/0 of a
# scan_bench program (any version, so that builds can be compared) bound by
# taskset, the two cases alternated for a number of rounds. Prints each
# run's median and the medians of both cases with their ratio.
#   bound_beside_busy_host.sh <scan_bench> [rounds]
set -euo pipefail
bench=$1
rounds=${2:-10}
cpus=$(nproc --all)
half=$((cpus / 2))
if [ "$half" -lt 2 ]; then echo "needs four CPUs" >&2; exit 1; fi
bound="0-$((half - 1))"
shells=()
stop_shells() {
  if [ ${#shells[@]} -gt 0 ]; then kill "${shells[@]}" 2> /dev/null || true; wait "${shells[@]}" 2> /dev/null || true; fi
  shells=()
}
trap stop_shells EXIT
median_ms() {
  taskset -c "$bound" "$bench" --benchmark_filter='^Kernel_Scan/0/' --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_time_unit=ms 2> /dev/null |
    awk '/real_time_median/ {print $2}'
}
idle=() busy=()
for round in $(seq "$rounds"); do
  idle+=("$(median_ms)")
  for cpu in $(seq "$half" $((cpus - 1))); do
    taskset -c "$cpu" sh -c 'while :; do :; done' > /dev/null 2>&1 &
    shells+=($!)
  done
  busy+=("$(median_ms)")
  stop_shells
  echo "round $round: idle host ${idle[-1]} ms, busy host ${busy[-1]} ms (load $(cut -d' ' -f1 /proc/loadavg))"
done
med() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
i=$(med "${idle[@]}") b=$(med "${busy[@]}")
echo "bound to CPUs $bound: idle host $i ms, busy host $b ms, ratio $(awk -v i="$i" -v b="$b" 'BEGIN {printf "%.2f", b / i}')"

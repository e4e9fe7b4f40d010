#!/usr/bin/env bash
# Runs a numerical-library benchmark against OpenBLAS twice: with the
# environment as it is, then with OPENBLAS_CORETYPE and OPENBLAS_L2_SIZE
# unset (in that command alone), each time with repetitions in random
# interleaved order, and prints ours / OpenBLAS per case from the medians.
# Usage: run_vs_openblas.sh <benchmark program> [repetitions] [extra benchmark flags...]
set -euo pipefail
prog=$1
reps=${2:-7}
shift $(( $# >= 2 ? 2 : 1 ))
out=$(mktemp -d)
run() {
  "$@" "$prog" --benchmark_enable_random_interleaving=true --benchmark_repetitions="$reps" \
    --benchmark_report_aggregates_only=true --benchmark_format=json ${extra[@]+"${extra[@]}"}
}
extra=("$@")
run env > "$out/as_set.json"
run env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE > "$out/unset.json"
/usr/bin/python3 - "$out/as_set.json" "$out/unset.json" <<'PY'
import json, sys
for path, label in zip(sys.argv[1:], ["environment as set", "OPENBLAS_CORETYPE/L2_SIZE unset"]):
    d = json.load(open(path))
    c = d["context"]
    print(f"== {label}: core {c.get('openblas_core')}, OPENBLAS_CORETYPE={c.get('OPENBLAS_CORETYPE')}, "
          f"OPENBLAS_L2_SIZE={c.get('OPENBLAS_L2_SIZE')}, load at start {c.get('loadavg_at_start')}")
    med = {}
    for b in d["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        parts = b["run_name"].split("/")
        name, who, arg = parts[0], parts[1], "x".join(parts[2:])
        med[(name, arg, who)] = (b["real_time"], b["time_unit"])
    for (name, arg, who) in sorted(med, key=lambda k: (k[0], [int(v) for v in k[1].split("x")])):
        if who != "Ours" or (name, arg, "Peer") not in med:
            continue
        o, unit = med[(name, arg, "Ours")]
        p, _ = med[(name, arg, "Peer")]
        print(f"{name:14s} {arg:>9s}  ours {o:12.4g} {unit}  openblas {p:12.4g} {unit}  ratio {o / p:6.2f}")
PY

#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each for a
# short time: fuzz.sh [data folder] [seconds per target]
# The data folder (default tests/data of the checkout) seeds each
# target <name>_fuzz from its subfolder <name>/ when there is one, and so
# does a folder fuzz/<library>/<name>_seeds/ of the repository.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
data=${1:-$root/tests/data}
seconds=${2:-20}

"$root/scripts/install-deps.sh"
build=$root/build-fuzz
mkdir -p "$build"
# -O1 with line tables: the usual fuzzing build, and quicker to compile.
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
  -DQUORVEL_FUZZ=ON -DQUORVEL_TESTS=OFF > "$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 1; }
cmake --build "$build" --target fuzz_targets --parallel "${JOBS:-$(nproc)}"

# One target per core at a time; each writes its own log, printed in order.
run_target() {
  local target=$1 name corpus seeds=() dir
  name=$(basename "$target")
  # libFuzzer adds what it finds to the first corpus folder: keep that one
  # in the build folder, the seeds stay read-only.
  corpus=$build/corpus/$name
  mkdir -p "$corpus"
  for dir in "$data/${name%_fuzz}" "$root"/fuzz/*/"${name%_fuzz}_seeds" "$root"/fuzz/*/*/"${name%_fuzz}_seeds"; do
    if [ -d "$dir" ]; then seeds+=("$dir"); fi
  done
  {
    echo "== $name (${seconds} s) =="
    # -timeout: one input running longer is a hang and fails the run.
    "$target" -max_total_time="$seconds" -timeout="${FUZZ_TIMEOUT:-25}" -print_final_stats=1 \
      -artifact_prefix="$build/crash-$name-" "$corpus" "${seeds[@]}" 2>&1
    echo "exit status $?"
  } > "$build/logs/$name.log"
}
rm -rf "$build/logs"
mkdir -p "$build/logs"
targets=$(find "$build/fuzz" -maxdepth 1 -type f -name '*_fuzz' -perm -u+x | sort)
jobs=$(nproc)
for target in $targets; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_target "$target" &
done
wait

status=0
for target in $targets; do
  log=$build/logs/$(basename "$target").log
  cat "$log"
  grep -q '^exit status 0$' "$log" || status=1
done
exit $status

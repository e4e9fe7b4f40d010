#!/usr/bin/env bash
# Configures and builds one build folder: build.sh <folder> [extra cmake options...]
# JOBS sets the number of compile jobs (default: one per core); ccache is used
# when the machine has it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
mkdir -p "$root/$dir"
launcher=()
if command -v ccache > /dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$root/$dir" -G Ninja "${launcher[@]}" "$@" > "$root/$dir/configure.log" 2>&1 ||
  { cat "$root/$dir/configure.log"; exit 1; }
cmake --build "$root/$dir" --parallel "${JOBS:-$(nproc)}"

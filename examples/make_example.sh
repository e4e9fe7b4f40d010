#!/usr/bin/env bash
# Rebuilds the example data set under examples/ (model.txt, templates/,
# continuous/) with our generator: make_example.sh [build folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
cmake --build "$root/$build" --target quorvel_make_example
rm -rf "$root/examples/templates" "$root/examples/continuous"
"$root/$build/examples/quorvel_make_example" "$root/examples/"

#!/usr/bin/env bash
# Installs what is needed, builds, and runs the main job on the bundled example.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== example parameter file: examples/MatchLoc.inp =="
build/examples/quorvel_show_params examples/MatchLoc.inp

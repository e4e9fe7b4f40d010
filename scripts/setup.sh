#!/usr/bin/env bash
# Installs what is needed, builds, and runs the main job on the bundled
# example: a detection run over two hours of examples/continuous/ with the
# templates of examples/templates/ (examples/MatchLoc.inp).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo

# A fresh catalogue each time: runs append to it.
out=out/example
mkdir -p "$out"
rm -f "$out/ML_detect.eqt" "$out"/ML_*.log
echo "== detection run: build/app/quorvel \"examples/MatchLoc.inp;2019010100;2019010102;\" =="
build/app/quorvel "examples/MatchLoc.inp;2019010100;2019010102;"
echo "== run log: $out/ML_2019010100_2019010102.log"
echo "== catalogue: $out/ML_detect.eqt"
if [ -f "$out/ML_detect.eqt" ]; then
  cat "$out/ML_detect.eqt"
  echo "== $(($(wc -l < "$out/ML_detect.eqt") - 4)) detections"
else
  echo "no detections"
fi

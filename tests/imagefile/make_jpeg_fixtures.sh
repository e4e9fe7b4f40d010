#!/usr/bin/env bash
# Makes the JPEG reading fixtures: small files written by cjpeg (and Pillow
# for CMYK) from a generated picture, each with djpeg's decoding beside it.
# Needs libjpeg-turbo-progs and python3-pil. Run from anywhere; writes into
# tests/data/imagefile/jpeg/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$here/../data/imagefile/jpeg
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Smooth gradients, an edge and noise; odd sizes so that MCUs are cut.
/usr/bin/python3 - "$tmp" <<'PY'
import random, sys
from PIL import Image
random.seed(7)
def picture(w, h):
    im = Image.new("RGB", (w, h))
    px = im.load()
    for y in range(h):
        for x in range(w):
            r = 255 * x // (w - 1)
            g = 255 * y // (h - 1)
            b = 200 if (x - w // 2) ** 2 + (y - h // 2) ** 2 < (h // 3) ** 2 else 40
            n = random.randint(-12, 12)
            px[x, y] = tuple(max(0, min(255, v + n)) for v in (r, g, b))
    return im
picture(37, 23).save(sys.argv[1] + "/small.ppm")
picture(100, 75).save(sys.argv[1] + "/medium.ppm")
picture(37, 23).convert("CMYK").save(sys.argv[1] + "/cmyk.jpg", quality=90)
PY

make() {  # name source cjpeg-options...
    local name=$1 src=$2
    shift 2
    cjpeg "$@" "$tmp/$src.ppm" > "$out/$name.jpg"
    djpeg -dct int -nosmooth "$out/$name.jpg" > "$out/$name.pnm"
}
make grey small -grayscale -quality 85
make s444 small -sample 1x1 -quality 85
make s422 small -sample 2x1 -quality 85
make s420 small -quality 85
make s420_tall medium -sample 1x2 -quality 70
make progressive medium -progressive -quality 80
make progressive_grey small -progressive -grayscale
make optimized medium -optimize -quality 90
make restart medium -restart 1B -quality 75
make restart_progressive medium -progressive -restart 2B -quality 75
make qtable16 small -quality 1
# Kinds the reader refuses: arithmetic coding and four components.
cjpeg -arithmetic "$tmp/small.ppm" > "$out/arithmetic.jpg"
cp "$tmp/cmyk.jpg" "$out/cmyk.jpg"

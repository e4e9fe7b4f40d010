#!/usr/bin/env bash
# Builds a small C program against each C library with exactly the link line
# the README gives for it, and runs it: readme_link_lines.sh <checkout> <build>
set -euo pipefail
Q=$1
B=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

mapfile -t lines < <(grep -E '^    cc -std=c99 ' "$Q/README.md")
numlib=$(printf '%s\n' "${lines[@]}" | grep numlib || true)
imagefile=$(printf '%s\n' "${lines[@]}" | grep imagefile || true)
[ -n "$numlib" ] || { echo "README: no link line of the numerical library"; exit 1; }
[ -n "$imagefile" ] || { echo "README: no link line of the image-file library"; exit 1; }

cat > numlib.c <<'C'
#include <math.h>
#include <stdio.h>
#include "numlib/nml.h"
int main(void)
{
    double a[4] = {2, 1, 1, 3}, b[2] = {3, 5};
    double* x = nml_d_lin_sol_gen(2, a, b, 0);
    double e = nml_d_erf(0.5);
    int ok = x && fabs(x[0] - 0.8) < 1e-12 && fabs(x[1] - 1.4) < 1e-12 && fabs(e - 0.5204998778130465) < 1e-15;
    printf("numlib from C: %s\n", ok ? "ok" : "wrong");
    return ok ? 0 : 1;
}
C
cat > imagefile.c <<'C'
#include <stdio.h>
#include "imagefile/imagefile.h"
int main(void)
{
    ImageDescriptor image, back;
    ClearDescriptor(&image);
    ClearDescriptor(&back);
    int made = AllocateImage(&image, 20, 16, 8);
    int saved = made == 0 ? Image_Save_Bmp("out.bmp", &image, 0) : made;
    int loaded = saved == 0 ? Image_Load_Bmp("out.bmp", &back) : saved;
    int ok = made == 0 && saved == 0 && loaded == 0 && back.header && back.header->biWidth == 20 &&
             back.header->biHeight == 16;
    printf("imagefile from C: %d %d %d %s\n", made, saved, loaded, ok ? "ok" : "wrong");
    FreeImage(&image);
    FreeImage(&back);
    return ok ? 0 : 1;
}
C
status=0
for lib in numlib imagefile; do
  line=${!lib}
  cp "$lib.c" prog.c
  echo "$line"
  (export Q B; eval "$line") || { echo "$lib: the README's link line fails"; status=1; continue; }
  NMLERRPATH="$B/numlib/core" ./prog || status=1
done
exit $status

"""Interleaved rounds of our loader (image_load_bench, a median of its
repeats) and Pillow (the same) over the same files, one after the other,
over and over; the medians of the rounds are printed with the machine's
load. The *_vs_pillow.py scripts make the files (photo() is their common
picture) and call run() with their maker."""
import os
import statistics
import subprocess
import sys
import tempfile
import time

from PIL import Image


def photo(width, height):
    """A smooth image with some noise: photograph-like colours."""
    grey = Image.linear_gradient("L").resize((width, height))
    return Image.merge("RGB", (grey, grey.rotate(90).resize((width, height)),
                               Image.effect_noise((width, height), 12)))


def pillow_median(path, repeats, mapped=True):
    """Pillow opens a named file and maps it where the file's rows are its
    own (8-bit BMP and TGA files without run-length coding): the pixels are
    then read only when they are used. Given an open file instead, Pillow
    reads them as it loads, as it does for every other file."""
    times = []
    # One load first, unmeasured, as the other side does.
    for _ in range(repeats + 1):
        start = time.perf_counter()
        if mapped:
            with Image.open(path) as image:
                image.load()
        else:
            with open(path, "rb") as file, Image.open(file) as image:
                image.load()
        times.append(time.perf_counter() - start)
    return statistics.median(times[1:])


def compare(bench, files, rounds, repeats):
    times = {f: ([], [], []) for f in files}
    for _ in range(rounds):
        for f in files:
            out = subprocess.run([bench, str(repeats), f], check=True, capture_output=True, text=True).stdout
            ours, pillow, read = times[f]
            ours.append(float(out.split()[1]))
            pillow.append(pillow_median(f, repeats))
            read.append(pillow_median(f, repeats, mapped=False))
    print(f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores; "
          f"{rounds} rounds x {repeats} loads, medians in ms; Pillow read: from an open file, never mapped")
    print(f"{'file':24} {'bytes':>10} {'ours':>8} {'Pillow':>8} {'ours/Pillow':>12} {'Pillow read':>12}")
    for f in files:
        a, b, c = (statistics.median(t) for t in times[f])
        print(f"{os.path.basename(f):24} {os.path.getsize(f):10} {a * 1e3:8.2f} {b * 1e3:8.2f} {a / b:12.2f} "
              f"{c * 1e3:12.2f}")


def run(write_files):
    """Runs the comparison on the files write_files(folder) makes and returns
    as a list; argv: path/to/image_load_bench [rounds] [repeats]."""
    bench = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    repeats = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    with tempfile.TemporaryDirectory() as folder:
        compare(bench, write_files(folder), rounds, repeats)

#!/usr/bin/python3
"""TGA loading, ours against Pillow, on files Pillow writes: a photograph-like
image and noise, true colour and colour-mapped, run-length coded and plain.
Each round runs our loader (tga_load_bench, a median of its repeats) and
Pillow (the same) one after the other, over and over; the medians of the
rounds are printed with the machine's load.

usage: tga_vs_pillow.py path/to/tga_load_bench [rounds] [repeats]"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

from PIL import Image


def images(width=3000, height=2000):
    """A smooth image with short runs and some flat areas, and pure noise."""
    photo = Image.linear_gradient("L").resize((width, height))
    rgb = Image.merge("RGB", (photo, photo.rotate(90).resize((width, height)),
                              Image.effect_noise((width, height), 12)))
    flat = Image.new("RGB", (width // 3, height // 2), (40, 90, 160))
    rgb.paste(flat, (width // 3, height // 4))
    noise = Image.merge("RGB", [Image.effect_noise((width, height), 90) for _ in range(3)])
    return {"photo": rgb, "noise": noise}


def write_files(folder):
    files = []
    for name, image in images().items():
        for mode in ("RGB", "P"):
            picture = image if mode == "RGB" else image.quantize(256)
            for rle in (True, False):
                path = os.path.join(folder, f"{name}_{mode}_{'rle' if rle else 'raw'}.tga")
                picture.save(path, compression="tga_rle" if rle else None)
                files.append(path)
    return files


def pillow_median(path, repeats):
    times = []
    # One load first, unmeasured, as the other side does.
    for _ in range(repeats + 1):
        start = time.perf_counter()
        with Image.open(path) as image:
            image.load()
        times.append(time.perf_counter() - start)
    return statistics.median(times[1:])


def main():
    bench = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    repeats = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    with tempfile.TemporaryDirectory() as folder:
        files = write_files(folder)
        ours = {f: [] for f in files}
        theirs = {f: [] for f in files}
        for _ in range(rounds):
            for f in files:
                out = subprocess.run([bench, str(repeats), f], check=True, capture_output=True, text=True).stdout
                ours[f].append(float(out.split()[1]))
                theirs[f].append(pillow_median(f, repeats))
        print(f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores; "
              f"{rounds} rounds x {repeats} loads, medians in ms")
        print(f"{'file':24} {'bytes':>10} {'ours':>8} {'Pillow':>8} {'ours/Pillow':>12}")
        for f in files:
            a, b = statistics.median(ours[f]), statistics.median(theirs[f])
            print(f"{os.path.basename(f):24} {os.path.getsize(f):10} {a * 1e3:8.2f} {b * 1e3:8.2f} {a / b:12.2f}")


if __name__ == "__main__":
    main()

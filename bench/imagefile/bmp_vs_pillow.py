#!/usr/bin/python3
"""BMP loading, ours against Pillow, on files Pillow writes: 8-bit (a colour
table) and 24-bit, 4000 x 3000 and 1024 x 768, bottom-up as Pillow writes
them. Rounds interleave both loaders (see pillow_rounds.py).

usage: bmp_vs_pillow.py path/to/image_load_bench [rounds] [repeats]"""
import os

from pillow_rounds import photo, run


def write_files(folder):
    files = []
    for width, height in ((4000, 3000), (1024, 768)):
        rgb = photo(width, height)
        for bits, picture in ((8, rgb.quantize(256)), (24, rgb)):
            path = os.path.join(folder, f"photo_{width}x{height}_{bits}.bmp")
            picture.save(path)
            files.append(path)
    return files


if __name__ == "__main__":
    run(write_files)

#!/usr/bin/python3
"""TGA loading, ours against Pillow, on files Pillow writes: a photograph-like
image and noise, true colour and colour-mapped, run-length coded and plain.
Rounds interleave both loaders (see pillow_rounds.py).

usage: tga_vs_pillow.py path/to/image_load_bench [rounds] [repeats]"""
import os

from PIL import Image

from pillow_rounds import photo, run


def images(width=3000, height=2000):
    """A smooth image with short runs and some flat areas, and pure noise."""
    rgb = photo(width, height)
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


if __name__ == "__main__":
    run(write_files)

#!/usr/bin/python3
"""Writes the BMP and PNG fixtures of the image-file tests into
tests/data/imagefile/, each with the pixels Pillow decodes from it as a
binary PPM beside it (name.ppm), so the tests need no Python.

Files come from Pillow, ImageMagick (/usr/bin/convert), netpbm and, for the
variants those do not write (RLE4, top-down rows, every PNG filter type,
Adam7 at every depth, split IDAT chunks), from the small writers below.
Run with Debian's python3: /usr/bin/python3 tests/imagefile/make_fixtures.py
"""
import io
import os
import struct
import subprocess
import sys
import zlib

from PIL import Image

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "imagefile")
W, H = 13, 7
CONVERT = "/usr/bin/convert"


def pattern_rgb(w=W, h=H):
    img = Image.new("RGB", (w, h))
    img.putdata([((x * 37 + y * 11) % 256, (x * 5 + y * 53) % 256, (x * y * 29 + 7) % 256)
                 for y in range(h) for x in range(w)])
    return img


def save_expected(name, data):
    img = Image.open(io.BytesIO(data))
    img.load()
    if img.mode in ("I", "I;16", "I;16B"):
        px = [min(max(v, 0), 65535) >> 8 for v in img.getdata()]
        rgb = Image.new("L", img.size)
        rgb.putdata(px)
        rgb = rgb.convert("RGB")
    elif img.mode in ("RGBA", "LA", "PA"):
        rgb = img.convert("RGBA").convert("RGB") if img.mode != "RGBA" else Image.merge("RGB", img.split()[:3])
        if img.mode == "LA":
            rgb = img.split()[0].convert("RGB")
    else:
        rgb = img.convert("RGB")
    with open(os.path.join(OUT, name + ".ppm"), "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % rgb.size + rgb.tobytes())


def write(name, ext, data):
    with open(os.path.join(OUT, name + ext), "wb") as f:
        f.write(data)
    save_expected(name, data)


def pillow(img, fmt, **kw):
    b = io.BytesIO()
    img.save(b, fmt, **kw)
    return b.getvalue()


def magick(img, *args, out="bmp:-"):
    src = pillow(img, "PNG")
    return subprocess.run([CONVERT, "png:-", *args, out], input=src, check=True, capture_output=True).stdout


# ---- BMP ---------------------------------------------------------------

def bmp_file(width, height, bits, rows, palette=b"", compression=0, header_size=40, masks=b""):
    """A BMP whose pixel data is `rows` as given (already padded or coded)."""
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(rows), 0, 0,
                       len(palette) // 4, 0)
    off = 14 + len(info) + len(masks) + len(palette)
    return b"BM" + struct.pack("<IHHI", off + len(rows), 0, 0, off) + info + masks + palette + rows


def rle4_rows(indices, width, height):
    """RLE4 with runs of two alternating nibbles and absolute runs."""
    out = bytearray()
    for y in range(height - 1, -1, -1):
        row = indices[y * width:(y + 1) * width]
        x = 0
        while x < width:
            if x % 3 == 0 and width - x >= 4:  # an absolute run of 4 pixels
                out += bytes([0, 4, row[x] << 4 | row[x + 1], row[x + 2] << 4 | row[x + 3]])
                x += 4
            else:
                n = min(2, width - x)
                hi, lo = row[x], row[x + 1] if n == 2 else 0
                out += bytes([n, hi << 4 | lo])
                x += n
        out += b"\0\0"
    return bytes(out + b"\0\1")


def bmp_fixtures():
    rgb = pattern_rgb()
    write("bmp_pil_1", ".bmp", pillow(rgb.convert("1"), "BMP"))
    write("bmp_pil_8", ".bmp", pillow(rgb.convert("P", palette=Image.ADAPTIVE, colors=200), "BMP"))
    write("bmp_pil_grey8", ".bmp", pillow(rgb.convert("L"), "BMP"))
    write("bmp_pil_24", ".bmp", pillow(rgb, "BMP"))
    write("bmp_pil_32", ".bmp", pillow(rgb.convert("RGBA"), "BMP"))
    write("bmp_im_1", ".bmp", magick(rgb, "-monochrome", out="bmp3:-"))
    write("bmp_im_4", ".bmp", magick(rgb, "-colors", "16", "-type", "Palette", out="bmp3:-"))
    write("bmp_im_8", ".bmp", magick(rgb, "-colors", "100", "-type", "Palette", "-compress", "None", out="bmp3:-"))
    write("bmp_im_rle8", ".bmp", magick(rgb, "-colors", "100", "-type", "Palette", "-compress", "RLE", out="bmp3:-"))
    write("bmp_im_565", ".bmp", magick(rgb, "-define", "bmp:subtype=RGB565", out="bmp:-"))
    write("bmp_im_555", ".bmp", magick(rgb, "-define", "bmp:subtype=RGB555", out="bmp:-"))
    write("bmp_im_32", ".bmp", magick(rgb.convert("RGBA"), out="bmp:-"))
    write("bmp_im_v5_24", ".bmp", magick(rgb, "-type", "TrueColor", out="bmp:-"))
    write("bmp_os2_8", ".bmp", magick(rgb, "-colors", "60", "-type", "Palette", out="bmp2:-"))
    write("bmp_os2_24", ".bmp", magick(rgb, "-type", "TrueColor", out="bmp2:-"))

    # Top-down rows: Pillow's 24-bit file with its rows reversed and the height negated.
    data = pillow(rgb, "BMP")
    off = struct.unpack_from("<I", data, 10)[0]
    stride = (W * 3 + 3) & ~3
    rows = [data[off + i * stride: off + (i + 1) * stride] for i in range(H)]
    write("bmp_topdown_24", ".bmp", data[:22] + struct.pack("<i", -H) + data[26:off] + b"".join(reversed(rows)))

    # RLE4 over a 16-colour palette, and one file cut off by an end of bitmap.
    quant = rgb.convert("P", palette=Image.ADAPTIVE, colors=16)
    pal = quant.getpalette()[:48]
    table = b"".join(bytes([pal[3 * i + 2], pal[3 * i + 1], pal[3 * i], 0]) for i in range(16))
    write("bmp_rle4", ".bmp", bmp_file(W, H, 4, rle4_rows(list(quant.getdata()), W, H), table, compression=2))


# ---- PNG ---------------------------------------------------------------

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def pack_row(samples, depth):
    if depth == 8:
        return bytes(samples)
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    out, acc, n = bytearray(), 0, 0
    for s in samples:
        acc = acc << depth | s
        n += depth
        if n == 8:
            out.append(acc)
            acc, n = 0, 0
    if n:
        out.append(acc << (8 - n))
    return bytes(out)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def filter_row(kind, raw, prev, bpp):
    out = bytearray()
    for i, x in enumerate(raw):
        a = raw[i - bpp] if i >= bpp else 0
        b = prev[i]
        c = prev[i - bpp] if i >= bpp else 0
        pred = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
        out.append((x - pred) & 255)
    return bytes([kind]) + bytes(out)


def png_file(width, height, color, depth, pixels, interlace=0, palette=None, trns=None, split=0, extra=b""):
    """pixels: one tuple of samples per pixel, row by row. Rows cycle through
    the five filter types; `split` cuts IDAT into chunks of that size."""
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[color]
    bpp = max(1, channels * depth // 8)
    passes = ADAM7 if interlace else [(0, 0, 1, 1)]
    raw, k = bytearray(), 0
    for xs, ys, dx, dy in passes:
        cols = list(range(xs, width, dx))
        if not cols:
            continue
        prev = bytes(len(pack_row([0] * channels * len(cols), depth)))
        for y in range(ys, height, dy):
            samples = [s for x in cols for s in pixels[y * width + x]]
            row = pack_row(samples, depth)
            raw += filter_row(k % 5, row, prev, bpp)
            prev, k = row, k + 1
    data = zlib.compress(bytes(raw), 9)
    parts = [data[i:i + split] for i in range(0, len(data), split)] if split else [data]
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, color, 0, 0, interlace))
    out += extra
    if palette:
        out += chunk(b"PLTE", bytes(palette))
    if trns is not None:
        out += chunk(b"tRNS", trns)
    for p in parts:
        out += chunk(b"IDAT", p)
    return out + chunk(b"IEND", b"")


PAIRINGS = [(0, 1), (0, 2), (0, 4), (0, 8), (0, 16), (2, 8), (2, 16), (3, 1), (3, 2), (3, 4), (3, 8),
            (4, 8), (4, 16), (6, 8), (6, 16)]


def png_pixels(color, depth, w, h):
    top = (1 << depth) - 1
    px = []
    for y in range(h):
        for x in range(w):
            v = [(x * 37 + y * 11) * 257, (x * 5 + y * 53) * 263, (x * y * 29 + 7) * 251, (x * 71 + y * 3) * 241]
            v = [s % (top + 1) for s in v]
            px.append(tuple(v[:{0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[color]]))
    return px


def png_fixtures():
    for color, depth in PAIRINGS:
        palette = None
        if color == 3:
            palette = [(i * 47 + c * 91) % 256 for i in range(1 << depth) for c in range(3)]
        px = png_pixels(color, depth, W, H)
        for interlace in (0, 1):
            name = "png_c%d_d%d%s" % (color, depth, "_i" if interlace else "")
            write(name, ".png", png_file(W, H, color, depth, px, interlace, palette))
    # Transparency chunks, an image one pixel wide, IDAT split into small chunks
    # with a lower-case unknown chunk before them.
    write("png_c3_d8_trns", ".png", png_file(W, H, 3, 8, png_pixels(3, 8, W, H), 0,
                                             [(i * 7) % 256 for i in range(768)], trns=bytes([255, 0, 128])))
    write("png_c2_d8_trns", ".png", png_file(W, H, 2, 8, png_pixels(2, 8, W, H), 1, trns=b"\0\5\0\6\0\7"))
    write("png_c0_d8_w1_i", ".png", png_file(1, 9, 0, 8, png_pixels(0, 8, 1, 9), 1))
    write("png_c2_d8_split", ".png", png_file(W, H, 2, 8, png_pixels(2, 8, W, H), 0, split=7,
                                              extra=chunk(b"teXt", b"any")))
    # Written by other programs.
    rgb = pattern_rgb(17, 11)
    write("png_pil_rgba", ".png", pillow(rgb.convert("RGBA"), "PNG"))
    write("png_pil_p4", ".png", pillow(rgb.convert("P", palette=Image.ADAPTIVE, colors=16), "PNG", bits=4))
    ppm = pillow(rgb, "PPM")
    write("png_netpbm_i", ".png", subprocess.run(["pnmtopng", "-interlace"], input=ppm, check=True,
                                                 capture_output=True).stdout)
    write("png_im_grey_i", ".png", magick(rgb.convert("L"), "-interlace", "PNG", out="png8:-"))


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    bmp_fixtures()
    png_fixtures()
    print("fixtures written to", os.path.normpath(OUT), file=sys.stderr)

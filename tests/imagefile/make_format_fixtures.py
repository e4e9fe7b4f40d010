#!/usr/bin/python3
"""Writes the GIF, PCX and TGA fixtures of the image-file tests into
tests/data/imagefile/{gif,pcx,tga}/, each with the pixels another decoder
gives as a binary PPM beside it (name.ppm), so the tests need no tools.

PCX files come from Pillow, ImageMagick (/usr/bin/convert) and netpbm
(ppmtopcx), TGA files from Pillow and netpbm (ppmtotga), and their pixels
from Pillow or, where Pillow does not read the kind, from netpbm's pcxtoppm.
16-bit TGA files and a 300-entry colour map are written here; their pixels
follow the 5-bit channel times 8 rule, which Pillow does not use. GIF files
with literal codes only are written here (Pillow's pixels); Pillow's own GIF
uses LZW string codes and must be refused.
Run with Debian's python3: /usr/bin/python3 tests/imagefile/make_format_fixtures.py
"""
import io
import os
import struct
import subprocess
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_fixtures import CONVERT, H, OUT, W, pattern_rgb  # noqa: E402


def pattern_index(w, h, colours):
    return [(x * 3 + y * 5 + x * y) % colours for y in range(h) for x in range(w)]


def palette_image(colours, w=W, h=H):
    img = Image.new("P", (w, h))
    img.putpalette([(i * 67 + c * 101) % 256 for i in range(256) for c in range(3)])
    img.putdata(pattern_index(w, h, colours))
    return img


def grey_image(w=W, h=H):
    img = Image.new("L", (w, h))
    img.putdata([(x * 19 + y * 31) % 256 for y in range(h) for x in range(w)])
    return img


def bilevel_image(w=W, h=H):
    img = Image.new("1", (w, h))
    img.putdata([255 * ((x * 7 + y * 3 + x * y) % 3 == 0) for y in range(h) for x in range(w)])
    return img


def write_ppm(path, img):
    rgb = img.convert("RGB")
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % rgb.size + rgb.tobytes())


def write(folder, name, data, expected):
    base = os.path.join(OUT, folder, name)
    with open(base + "." + folder, "wb") as f:
        f.write(data)
    write_ppm(base + ".ppm", expected)


def pillow_bytes(img, fmt, **kw):
    b = io.BytesIO()
    img.save(b, fmt, **kw)
    return b.getvalue()


def pillow_decode(data):
    img = Image.open(io.BytesIO(data))
    img.load()
    return img


def tool(args, data):
    return subprocess.run(args, input=data, stdout=subprocess.PIPE, check=True).stdout


def ppm_of(img):
    return b"P6\n%d %d\n255\n" % img.size + img.convert("RGB").tobytes()


def netpbm_decode_pcx(data):
    return Image.open(io.BytesIO(tool(["pcxtoppm"], data)))


def convert(img, fmt):
    with tempfile.TemporaryDirectory() as d:
        src, dst = os.path.join(d, "in.png"), os.path.join(d, "out." + fmt)
        img.save(src)
        subprocess.run([CONVERT, src, dst], check=True)
        with open(dst, "rb") as f:
            return f.read()


def pcx_fixtures():
    few = palette_image(16).convert("RGB")
    for name, img in [("pil_1", bilevel_image()), ("pil_l", grey_image()), ("pil_p", palette_image(200)),
                      ("pil_rgb", pattern_rgb())]:
        data = pillow_bytes(img, "PCX")
        write("pcx", name, data, pillow_decode(data))
    for name, img in [("im_p2", palette_image(2)), ("im_p", palette_image(40)), ("im_rgb", pattern_rgb())]:
        data = convert(img, "pcx")
        write("pcx", name, data, pillow_decode(data))
    for name, args, img in [("netpbm_planes4", ["-planes", "4"], few), ("netpbm_packed4", ["-packed"], few),
                            ("netpbm_8", ["-8bit"], pattern_rgb()), ("netpbm_24", ["-24bit"], pattern_rgb())]:
        data = tool(["ppmtopcx"] + args, ppm_of(img))
        write("pcx", name, data, netpbm_decode_pcx(data))


def tga_fixtures():
    for name, img in [("pil_l", grey_image()), ("pil_p", palette_image(200)), ("pil_rgb", pattern_rgb()),
                      ("pil_rgba", pattern_rgb().convert("RGBA"))]:
        for suffix, kw in [("", {}), ("_rle", {"compression": "tga_rle"}), ("_top", {"orientation": 1}),
                           ("_rle_top", {"compression": "tga_rle", "orientation": 1})]:
            data = pillow_bytes(img, "TGA", **kw)
            write("tga", name + suffix, data, pillow_decode(data))
    for name, args in [("netpbm_rgb", ["-rgb", "-norle"]), ("netpbm_rgb_rle", ["-rgb"])]:
        data = tool(["ppmtotga"] + args, ppm_of(pattern_rgb()))
        write("tga", name, data, pillow_decode(data))

    # 16-bit pixels, plain and run-length coded: each channel's 5 bits times 8.
    values = [(x * 2741 + y * 977) & 0x7FFF for y in range(H) for x in range(W)]
    values[3] = 0x7FFF
    expected = Image.new("RGB", (W, H))
    expected.putdata([((v >> 10 & 31) * 8, (v >> 5 & 31) * 8, (v & 31) * 8) for v in values])
    rows = [values[y * W:(y + 1) * W] for y in range(H)]
    plain = b"".join(struct.pack("<%dH" % W, *row) for row in reversed(rows))
    head = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, W, H, 16, 0)
    write("tga", "made_16", head + plain, expected)
    rle = b""
    for row in rows:
        rle += bytes([0x80 | 2]) + struct.pack("<H", row[0])  # a repeat packet of 3
        rest = row[3:]
        rle += bytes([len(rest) - 1]) + struct.pack("<%dH" % len(rest), *rest)
    expected_rle = Image.new("RGB", (W, H))
    expected_rle.putdata([((v >> 10 & 31) * 8, (v >> 5 & 31) * 8, (v & 31) * 8)
                          for row in rows for v in [row[0]] * 3 + row[3:]])
    head = struct.pack("<BBBHHBHHHHBB", 0, 0, 10, 0, 0, 0, 0, 0, W, H, 16, 0x20)
    write("tga", "made_16_rle_top", head + rle, expected_rle)

    # A colour map of 300 24-bit entries: the loader keeps the first 256.
    cmap = bytes((i * 7 + c * 50) % 256 for i in range(300) for c in range(3))
    index = pattern_index(W, H, 256)
    head = struct.pack("<BBBHHBHHHHBB", 0, 1, 1, 0, 300, 24, 0, 0, W, H, 8, 0x20)
    expected = Image.new("RGB", (W, H))
    expected.putdata([(cmap[3 * i + 2], cmap[3 * i + 1], cmap[3 * i]) for i in index])
    write("tga", "made_map300", head + cmap + bytes(index), expected)


class LiteralGif:
    """A GIF writer that codes every pixel as a literal code, optionally
    without clear codes (so the code width grows to 12 bits)."""

    def __init__(self, code_size):
        self.c = code_size
        self.codes = []

    def data(self, pixels, clear_every):
        clear, end = 1 << self.c, (1 << self.c) + 1
        codes = [clear]
        n = 0
        for p in pixels:
            if clear_every and n == clear_every:
                codes.append(clear)
                n = 0
            codes.append(p)
            n += 1
        codes.append(end)
        # Widths as a decoder sees them: the table grows by one per code
        # after the first that follows a clear.
        bits, held, out = 0, 0, bytearray()
        width, nxt, first = self.c + 1, clear + 2, True
        for code in codes:
            bits |= code << held
            held += width
            while held >= 8:
                out.append(bits & 255)
                bits >>= 8
                held -= 8
            if code == clear:
                width, nxt, first = self.c + 1, clear + 2, True
                continue
            if not first and nxt < 4096:
                nxt += 1
                if nxt == 1 << width and width < 12:
                    width += 1
            first = False
        if held:
            out.append(bits & 255)
        blocks = b"".join(bytes([len(out[i:i + 255])]) + out[i:i + 255] for i in range(0, len(out), 255))
        return bytes([self.c]) + blocks + b"\0"


def interlace_order(h):
    return [y for start, step in ((0, 8), (4, 8), (2, 4), (1, 2)) for y in range(start, h, step)]


def gif_file(w, h, table_bits, pixels, clear_every, interlaced=False, local=False, transparent=None,
             extension=b""):
    table = bytes((i * 53 + c * 91) % 256 for i in range(1 << table_bits) for c in range(3))
    screen = 0x70 | (table_bits - 1) | (0 if local else 0x80)
    out = b"GIF89a" + struct.pack("<HHBBB", w, h, screen, 0, 0) + (b"" if local else table)
    out += extension
    if transparent is not None:
        out += bytes([0x21, 0xF9, 4, 1, 0, 0, transparent, 0])
    flags = (0x40 if interlaced else 0) | ((0x80 | (table_bits - 1)) if local else 0)
    out += b"," + struct.pack("<HHHHB", 0, 0, w, h, flags) + (table if local else b"")
    rows = [pixels[y * w:(y + 1) * w] for y in range(h)]
    order = interlace_order(h) if interlaced else range(h)
    stream = [p for y in order for p in rows[y]]
    out += LiteralGif(max(2, table_bits)).data(stream, clear_every) + b";"
    return out


def gif_fixtures():
    comment = b"\x21\xfe\x05hello\x00"
    for name, w, h, bits, clear_every, kw in [
            ("lit_1", 11, 6, 1, 2, {}),
            ("lit_4_interlaced", 9, 10, 4, 14, {"interlaced": True}),
            ("lit_8_local", W, H, 8, 254, {"local": True, "extension": comment}),
            ("lit_8_transparent", W, H, 8, 254, {"transparent": 3}),
            ("lit_8_grow", 80, 60, 8, 0, {})]:
        data = gif_file(w, h, bits, pattern_index(w, h, 1 << bits), clear_every, **kw)
        write("gif", name, data, pillow_decode(data).convert("RGB"))
    lzw = pillow_bytes(palette_image(200, 32, 32), "GIF")
    write("gif", "pil_lzw", lzw, pillow_decode(lzw))


if __name__ == "__main__":
    for folder in ("gif", "pcx", "tga"):
        os.makedirs(os.path.join(OUT, folder), exist_ok=True)
    pcx_fixtures()
    tga_fixtures()
    gif_fixtures()

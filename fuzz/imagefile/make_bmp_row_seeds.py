# Writes the seeds of bmp_fuzz whose rows a whole image holds as they are
# stored, so that the load reads them straight into its block:
# make_bmp_row_seeds.py <folder>. Uncompressed, bottom-up, rows without
# padding: 8-bit grey 16 x 7 and 24-bit 12 x 7.
import struct, sys

def bmp(width, height, bits, pixel):
    row = (width * bits + 31) // 32 * 4
    palette = b"".join(struct.pack("<BBBB", i, i, i, 0) for i in range(256)) if bits == 8 else b""
    data = b""
    for y in range(height):
        r = b"".join(bytes(pixel(x, y)) for x in range(width))
        data += r + b"\0" * (row - len(r))
    off = 14 + 40 + len(palette)
    head = b"BM" + struct.pack("<IHHI", off + len(data), 0, 0, off)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(data), 2835, 2835,
                       256 if bits == 8 else 0, 0)
    return head + info + palette + data

d = sys.argv[1]
open(d + "/bmp_rows_8.bmp", "wb").write(bmp(16, 7, 8, lambda x, y: [(x * 37 + y * 11) % 256]))
open(d + "/bmp_rows_24.bmp", "wb").write(
    bmp(12, 7, 24, lambda x, y: [(x * 37 + y * 11) % 256, (x * 5 + y * 53) % 256, (x * y * 29 + 7) % 256]))

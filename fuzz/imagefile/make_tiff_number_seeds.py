# Writes the seed of tiff_fuzz and tiff_append_fuzz whose page numbers take
# the forms libtiff reads and some it does not: make_tiff_number_seeds.py
# <folder> writes page_numbers.tif, three 8 x 3 grey pages (little-endian):
# the first numbered by two LONG values stored apart from the entry, the
# second by a SHORT entry that comes after an unsorted LONG8 one, the third
# by two LONG values said to lie past the end of the file.
import struct, sys

SIZES = {1: 1, 3: 2, 4: 4, 16: 8}

def page_entries(strip):
    return [(256, 3, 1, [8]), (257, 3, 1, [3]), (258, 3, 1, [8]), (259, 3, 1, [1]), (262, 3, 1, [1]),
            (273, 4, 1, [strip]), (277, 3, 1, [1]), (278, 3, 1, [3]), (279, 4, 1, [24])]

def values(kind, vals):
    return b"".join(v.to_bytes(SIZES[kind], "little") for v in vals)

out = bytearray(b"II*\0\0\0\0\0")
links = [4]
for p, numbers in enumerate([(4, [2, 3], None), (16, [5, 3], None), (4, [1, 3], 0x7FFFFF00)]):
    kind, vals, at = numbers
    strip = len(out)
    out += bytes((40 * p + 10 * y + x) % 256 for y in range(3) for x in range(8))
    entries = page_entries(strip)
    if at is None:
        at = len(out)
        out += values(kind, vals)
    if p == 1:  # unsorted: a LONG8 PageNumber before the SHORT one libtiff passes over
        entries.insert(1, (297, kind, 2, at))
        entries.append((297, 3, 2, [9, 3]))
    else:
        entries.append((297, kind, 2, at))
    struct.pack_into("<I", out, links[-1], len(out))
    ifd = bytearray(struct.pack("<H", len(entries)))
    for tag, kind, count, v in entries:
        field = values(kind, v) if isinstance(v, list) else struct.pack("<I", v)
        ifd += struct.pack("<HHI", tag, kind, count) + field.ljust(4, b"\0")
    links.append(len(out) + len(ifd))
    out += ifd + b"\0\0\0\0"
open(sys.argv[1] + "/page_numbers.tif", "wb").write(out)

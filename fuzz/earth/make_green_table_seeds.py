# Writes the seed tables of green_table_fuzz: make_green_table_seeds.py <folder>
import struct, sys
def table(framed, layers, nd, ns, nr, r1, r2):
    out = b""
    def rec(b):
        return (struct.pack("<i", len(b)) + b + struct.pack("<i", len(b))) if framed else b
    out += rec(struct.pack("<iiddiddidd", layers, nd, r1, r2, ns, 1.0, 5.0, nr, 0.0, 4.0))
    for j in range(layers):
        out += rec(struct.pack("<dddd", 1.0 + j, 6.0, 3.5, 2.7))
    for ir in range(nr):
        out += rec(struct.pack("<dddd", 2.0 * ir, 3e10, 3e10, 2700.0))
        for rows in (10, 10, 7):
            for s in range(ns):
                for c in range(rows):
                    out += rec(struct.pack("<%dd" % nd, *[0.01 * (c + s + k) for k in range(nd)]))
    return out
d = sys.argv[1]
open(d + "/plain_linear", "wb").write(table(False, 2, 4, 3, 2, 0.0, 6.0))
open(d + "/framed_geometric", "wb").write(table(True, 3, 3, 2, 1, 0.5, -2.0))
open(d + "/plain_one_receiver", "wb").write(table(False, 1, 2, 2, 1, 1.0, 3.0))

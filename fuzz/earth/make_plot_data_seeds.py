# Writes the seed files of plot_data_fuzz: make_plot_data_seeds.py <folder>
# A plot-data file, and text and binary value files of three elements.
import struct, sys

def text(s):
    b = s.encode()
    return struct.pack("<I", len(b)) + b

def variable(name, unit, lo, hi, values, log_mode=0):
    out = text(name) + text(unit) + struct.pack("<ddd", lo, hi, 1.0)
    out += struct.pack("<iiiiii", 0, log_mode, 20, 2, 0, 1)
    return out + struct.pack("<i", len(values)) + struct.pack("<%dd" % len(values), *values)

def plot_data():
    columns = [variable("Dep", "km", 0, 30, [0, 3, 3, 13]),
               variable("Vp", "km/s", 3, 8, [1.5, 1.5, 5, 6], 1),
               variable("TWT", " ", 0, 10, [0, 4])]
    out = b"QVPLOT1\n" + text("Model: seed") + struct.pack("<ii", len(columns), 1)
    out += variable("X", " ", 0, 1, [0.5, -0.0])
    return out + b"".join(columns)

d = sys.argv[1]
open(d + "/plot_data", "wb").write(plot_data())
open(d + "/text_real", "w").write("0.000000e+00\n0 1.500000e+00\n1 2.000000e+00\n2 -4.940656458412465e-324\n")
open(d + "/text_vector", "w").write("1e3\n1 2 3\n-0.0 5e-1 7\n8 9 1.0e308\n")
open(d + "/binary_double", "wb").write(struct.pack("<d", 2.5) + struct.pack("<9d", *range(9)))
open(d + "/binary_float", "wb").write(struct.pack("<d", -1) + struct.pack("<6f", 0.1, 2, 3, 4, 5, 6))

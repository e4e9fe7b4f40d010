#!/usr/bin/python3
"""Prints the rows frozen into cbessel_test.cpp: for each argument z and
first order xnu, the members k = 0..n-1 of I_{xnu+k}(z) and K_{xnu+k}(z)
from mpmath at 30 digits. z and xnu are the float values the test passes."""
import struct

import mpmath as mp

mp.mp.dps = 30


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


# (Re z, Im z, xnu, n): both normalisations, the seams between them, the
# four reflections, fractional and slightly negative orders, long sequences,
# and |z| below single precision's epsilon.
CASES = [
    (1, 0, 0, 3), (0.5, 0.2, 0.3, 4), (0.01, 0, 0, 3), (0.001, 0.002, 1.5, 3),
    (2.9, 0, 0.5, 3), (3.1, 0, 0.5, 3), (1.9, 19.5, 0, 3), (2.1, 19.5, 0, 3),
    (0, 5, 0, 3), (0, -5, 0.25, 3), (-1, 0, 0, 3), (-1, 0, 0.7, 3),
    (-2, -7, 0.4, 4), (-40, 3, 0, 3), (-0.5, 1.5, -0.4, 4), (3, 4, 0, 5),
    (25, 0, 0, 3), (15, 15, 2.7, 4), (2, 30, 0.1, 3), (60, 10, 1, 3),
    (1, 500, 0.2, 3), (0.01, 2.4048, 0, 2), (4, -0.5, 3.3, 6), (1, 1, 10.25, 4),
    (10, 0, -0.3, 3), (0.2, 0, 0, 12), (-30, -20, 0.6, 3), (0.3, -8, 5, 4),
    (1e-10, 0, 0, 3), (1e-9, -2e-9, 0.3, 3), (-1e-12, 0, 0.25, 2),
    (2e-8, 1e-8, -0.3, 3), (0, -1e-9, 1.7, 2), (-3e-8, -1e-8, 0.5, 3),
]

for zr, zi, nu, n in CASES:
    zr, zi, nu = f32(zr), f32(zi), f32(nu)
    z = mp.mpc(zr, zi)
    for k in range(n):
        order = mp.mpf(nu) + k
        i = mp.besseli(order, z)
        kk = mp.besselk(order, z)
        vals = [i.real, i.imag, kk.real, kk.imag]
        print("    {%r, %r, %r, %d, %s}," % (zr, zi, nu, k, ", ".join(mp.nstr(v, 17) for v in vals)))

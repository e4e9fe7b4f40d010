#!/usr/bin/python3
"""Prints the Kelvin-function reference rows frozen into kelvin_test.cpp:
x, ber0, bei0, ker0, kei0 from mpmath at 30 digits."""
import mpmath as mp

mp.mp.dps = 30
XS = [0.1, 0.5, 1, 2, 3.5, 5, 7.5, 9.9, 10, 10.1, 12, 20, 35, 60, 90, 119]
for x in XS:
    x = mp.mpf(x)
    vals = [mp.ber(0, x), mp.bei(0, x), mp.ker(0, x), mp.kei(0, x)]
    print("    {" + ", ".join([mp.nstr(x, 17)] + [mp.nstr(v, 17) for v in vals]) + "},")

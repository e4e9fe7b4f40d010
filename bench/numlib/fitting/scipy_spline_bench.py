#!/usr/bin/python3
"""Times SciPy on the data of spline_bench.cpp: make_lsq_spline (cubic, 1000
coefficients, 10^6 points) and BSpline evaluation on 10^6 points.
Run with Debian's python3: /usr/bin/python3 scipy_spline_bench.py"""
import time

import numpy as np
from scipy.interpolate import make_lsq_spline

POINTS, COEF = 1_000_000, 1000
x = 10.0 * np.arange(POINTS) / (POINTS - 1)
f = np.sin(x) * np.exp(-0.1 * x) + 0.01 * np.sin(977.0 * x)
intervals = COEF - 3
t = 10.0 * np.clip(np.arange(COEF + 4) - 3, 0, intervals) / intervals


def best_of(fn, repeat=5):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return min(times) * 1e3


spline = make_lsq_spline(x, f, t, k=3)
print("scipy make_lsq_spline: %.1f ms" % best_of(lambda: make_lsq_spline(x, f, t, k=3)))
print("scipy BSpline values:  %.1f ms" % best_of(lambda: spline(x)))

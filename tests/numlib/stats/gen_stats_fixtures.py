#!/usr/bin/python3
"""Writes stats_fixtures.h: data sets and their statistics by numpy/SciPy.

Run with Debian's Python (numpy, scipy):
    /usr/bin/python3 tests/numlib/stats/gen_stats_fixtures.py > tests/numlib/stats/stats_fixtures.h
"""
import numpy as np
import scipy
from scipy import stats

OFFSET = 1e9


def describe(cols, shift=0.0):
    """Rows 0-16 of each column; shift is added back to the location rows."""
    out = []
    for v in cols.T:
        n = len(v)
        mean = v.mean()
        var = v.var(ddof=1)
        sd = np.sqrt(var)
        h = stats.t.ppf(0.975, n - 1) * sd / np.sqrt(n)
        med = np.median(v)
        mad = stats.median_abs_deviation(v)
        out.append([
            mean + shift, var, sd, stats.skew(v, bias=True), stats.kurtosis(v, fisher=True, bias=True),
            v.min() + shift, v.max() + shift, v.max() - v.min(), sd / (mean + shift), n,
            mean + shift - h, mean + shift + h,
            (n - 1) * var / stats.chi2.ppf(0.975, n - 1), (n - 1) * var / stats.chi2.ppf(0.025, n - 1),
            med + shift, mad, stats.median_abs_deviation(v, scale='normal')])
    return out


def emit(name, values):
    print(f"inline constexpr double {name}[] = {{")
    for k in range(0, len(values), 4):
        print("    " + ", ".join(repr(float(x)) for x in values[k:k + 4]) + ",")
    print("};")


def emit_stats(name, table):
    print(f"// {name}[variable][row]")
    print(f"inline constexpr double {name}[][17] = {{")
    for col in table:
        print("    {" + ", ".join(repr(float(x)) for x in col) + "},")
    print("};")


rng = np.random.default_rng(20240611)
n = 25
# Three shapes, rounded to float so that both builds read the same data.
data = np.column_stack([
    rng.normal(10.0, 2.0, n), rng.exponential(3.0, n), rng.uniform(-1.0, 1.0, n)
]).astype(np.float32).astype(np.float64)
dropped = [3, 7]
kept = np.delete(data, dropped, axis=0)
noise = rng.normal(0.0, 1.0, 20)
offset = (OFFSET + noise).reshape(-1, 1)
# Exact: the data lie within 2 of the offset.
offset_rel = offset - OFFSET

print("// Made by gen_stats_fixtures.py (numpy %s, SciPy %s); do not edit." % (np.__version__, scipy.__version__))
print("#pragma once\n")
print(f"inline constexpr int kShapesRows = {n};")
print("inline constexpr int kShapesCols = 3;")
emit("kShapes", data.ravel())
emit_stats("kShapesStats", describe(data))
print("inline constexpr int kShapesDropped[] = {" + ", ".join(map(str, dropped)) + "};")
emit_stats("kShapesKeptStats", describe(kept))
print(f"inline constexpr int kOffsetRows = {len(offset)};")
emit("kOffset", offset.ravel())
emit_stats("kOffsetStats", describe(offset_rel, OFFSET))

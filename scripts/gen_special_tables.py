#!/usr/bin/python3
"""Writes numlib/special/cheb_tables.h: the Chebyshev expansions of the
special functions, computed with mpmath at high precision.

Each table holds c[0..n-1] with f(t) = sum c[k] T_k(t) - c[0]/2 on [-1, 1],
where t is the function's series variable. Run from the source root:
    /usr/bin/python3 scripts/gen_special_tables.py
"""
import sys

import mpmath as mp

mp.mp.dps = 60
NODES = 160


def chebyshev(f, n):
    """First n coefficients of f on [-1, 1] from its values at NODES
    Chebyshev nodes (aliasing falls far below the last coefficient)."""
    ts = [mp.cos(mp.pi * (j + mp.mpf(1) / 2) / NODES) for j in range(NODES)]
    fs = [f(t) for t in ts]
    out = []
    for k in range(n):
        s = mp.fsum(fs[j] * mp.cos(k * mp.pi * (j + mp.mpf(1) / 2) / NODES) for j in range(NODES))
        out.append(2 * s / NODES)
    return out


PI = mp.pi


def erf_series(t):
    x = mp.sqrt((t + 1) / 2)
    return mp.erf(x) / x - 1


def erfc_scaled(x):
    return x * mp.exp(x * x) * mp.erfc(x) - mp.mpf(1) / 2


def gamma_series(t):
    return mp.gamma(1 + (t + 1) / 2) - mp.mpf('0.9375')


def stirling_correction(t):
    x = 10 / mp.sqrt((t + 1) / 2)
    return x * (mp.loggamma(x) - ((x - mp.mpf(1) / 2) * mp.log(x) - x + mp.log(mp.sqrt(2 * PI))))


def alnrel_series(t):
    x = mp.mpf('0.375') * t
    return (1 - mp.log1p(x) / x) / x


def small_x(t):
    return mp.sqrt(8 * (t + 1))


def y0_series(t):
    x = small_x(t)
    return mp.bessely(0, x) - 2 / PI * mp.log(x / 2) * mp.besselj(0, x) - mp.mpf('0.375')


def j1_series(t):
    x = small_x(t)
    return mp.besselj(1, x) / x - mp.mpf('0.25')


def y1_series(t):
    x = small_x(t)
    return x * mp.bessely(1, x) - 2 / PI * x * mp.log(x / 2) * mp.besselj(1, x) - mp.mpf('0.5')


def modulus(order, x):
    return mp.sqrt(mp.besselj(order, x) ** 2 + mp.bessely(order, x) ** 2) * mp.sqrt(x) - mp.mpf('0.75')


def phase(order, x):
    # theta - x + (2 order + 1) pi/4 is small: take atan2 and remove whole turns.
    shift = (2 * order + 1) * PI / 4
    d = mp.atan2(mp.bessely(order, x), mp.besselj(order, x)) - x + shift
    d -= 2 * PI * mp.nint(d / (2 * PI))
    return d * x


def near_x(t):
    return mp.sqrt(128 / (3 * t + 5))


def far_x(t):
    return mp.sqrt(128 / (t + 1))


TABLES = [
    ("kErfCs", 21, "erf(x)/x - 1 on |x| <= 1, t = 2x^2 - 1", erf_series),
    ("kErfcMiddleCs", 49, "x exp(x^2) erfc(x) - 1/2 on 1 < x^2 <= 4, t = (8/x^2 - 5)/3",
     lambda t: erfc_scaled(mp.sqrt(8 / (3 * t + 5)))),
    ("kErfcTailCs", 59, "x exp(x^2) erfc(x) - 1/2 on x^2 > 4, t = 8/x^2 - 1",
     lambda t: erfc_scaled(mp.sqrt(8 / (t + 1)))),
    ("kGammaCs", 42, "gamma(1 + y) - 0.9375 on 0 <= y <= 1, t = 2y - 1", gamma_series),
    ("kStirlingCs", 15, "x (ln gamma(x) - ((x - 1/2) ln x - x + ln sqrt(2 pi))) on x >= 10, t = 2 (10/x)^2 - 1",
     stirling_correction),
    ("kAlnrelCs", 43, "(1 - ln(1 + x)/x)/x on |x| <= 0.375, t = x/0.375", alnrel_series),
    ("kJ0Cs", 19, "J0(x) on |x| <= 4, t = x^2/8 - 1", lambda t: mp.besselj(0, small_x(t))),
    ("kY0Cs", 19, "Y0(x) - (2/pi) ln(x/2) J0(x) - 0.375 on 0 < x <= 4, t = x^2/8 - 1", y0_series),
    ("kJ1Cs", 19, "J1(x)/x - 0.25 on |x| <= 4, t = x^2/8 - 1", j1_series),
    ("kY1Cs", 20, "x Y1(x) - (2/pi) x ln(x/2) J1(x) - 0.5 on 0 < x <= 4, t = x^2/8 - 1", y1_series),
    ("kModulus0NearCs", 37, "M0(x) sqrt(x) - 0.75 on 4 < x <= 8, t = (128/x^2 - 5)/3",
     lambda t: modulus(0, near_x(t))),
    ("kPhase0NearCs", 39, "(theta0(x) - x + pi/4) x on 4 < x <= 8, t = (128/x^2 - 5)/3",
     lambda t: phase(0, near_x(t))),
    ("kModulus0FarCs", 40, "M0(x) sqrt(x) - 0.75 on x > 8, t = 128/x^2 - 1",
     lambda t: modulus(0, far_x(t))),
    ("kPhase0FarCs", 44, "(theta0(x) - x + pi/4) x on x > 8, t = 128/x^2 - 1",
     lambda t: phase(0, far_x(t))),
    ("kModulus1NearCs", 37, "M1(x) sqrt(x) - 0.75 on 4 < x <= 8, t = (128/x^2 - 5)/3",
     lambda t: modulus(1, near_x(t))),
    ("kPhase1NearCs", 39, "(theta1(x) - x + 3 pi/4) x on 4 < x <= 8, t = (128/x^2 - 5)/3",
     lambda t: phase(1, near_x(t))),
    ("kModulus1FarCs", 40, "M1(x) sqrt(x) - 0.75 on x > 8, t = 128/x^2 - 1",
     lambda t: modulus(1, far_x(t))),
    ("kPhase1FarCs", 44, "(theta1(x) - x + 3 pi/4) x on x > 8, t = 128/x^2 - 1",
     lambda t: phase(1, far_x(t))),
]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "numlib/special/cheb_tables.h"
    lines = [
        "// Chebyshev expansions of the special functions, coefficient of T_0 first",
        "// (taken with half weight). Written by scripts/gen_special_tables.py; do",
        "// not edit by hand.",
        "#pragma once",
        "",
        "namespace nml::special {",
        "",
    ]
    for name, n, what, f in TABLES:
        cs = chebyshev(f, n)
        lines.append(f"// {what}")
        lines.append(f"inline constexpr double {name}[{n}] = {{")
        for c in cs:
            lines.append(f"    {float(c)!r},")
        lines.append("};")
        lines.append("")
    lines.append("}  // namespace nml::special")
    with open(out, "w") as fh:
        fh.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""MINPACK's solutions and evaluation counts on the published test problems
(scipy.optimize.least_squares, method='lm'), forward differences and analytic
Jacobians, for comparison with the counts the nonlinear tests print."""
import numpy as np
from scipy.optimize import least_squares

BARD_Y = np.array([0.14, 0.18, 0.22, 0.25, 0.29, 0.32, 0.35, 0.39,
                   0.37, 0.58, 0.73, 0.96, 1.34, 2.10, 4.39])


def rosen(x):
    return np.array([10 * (x[1] - x[0] ** 2), 1 - x[0]])


def rosen_j(x):
    return np.array([[-20 * x[0], 10], [-1, 0]])


def froth(x):
    return np.array([-13 + x[0] + ((5 - x[1]) * x[1] - 2) * x[1],
                     -29 + x[0] + ((x[1] + 1) * x[1] - 14) * x[1]])


def froth_j(x):
    return np.array([[1, 10 * x[1] - 3 * x[1] ** 2 - 2], [1, 3 * x[1] ** 2 + 2 * x[1] - 14]])


def bard_parts():
    u = np.arange(1, 16, dtype=float)
    v = 16 - u
    w = np.minimum(u, v)
    return u, v, w


def bard(x):
    u, v, w = bard_parts()
    return BARD_Y - (x[0] + u / (x[1] * v + x[2] * w))


def bard_j(x):
    u, v, w = bard_parts()
    d = (x[1] * v + x[2] * w) ** 2
    return np.column_stack([-np.ones(15), u * v / d, u * w / d])


def powell(x):
    return np.array([x[0] + 10 * x[1], np.sqrt(5) * (x[2] - x[3]),
                     (x[1] - 2 * x[2]) ** 2, np.sqrt(10) * (x[0] - x[3]) ** 2])


def powell_j(x):
    s5, s10 = np.sqrt(5), np.sqrt(10)
    return np.array([[1, 10, 0, 0], [0, 0, s5, -s5],
                     [0, 2 * (x[1] - 2 * x[2]), -4 * (x[1] - 2 * x[2]), 0],
                     [2 * s10 * (x[0] - x[3]), 0, 0, -2 * s10 * (x[0] - x[3])]])


PROBLEMS = [
    ("Rosenbrock", rosen, rosen_j, [-1.2, 1.0]),
    ("Freudenstein-Roth", froth, froth_j, [0.5, -2.0]),
    ("Bard", bard, bard_j, [1.0, 1.0, 1.0]),
    ("Powell singular", powell, powell_j, [3.0, -1.0, 0.0, 1.0]),
]

for name, f, j, x0 in PROBLEMS:
    for label, jac in (("forward differences", "2-point"), ("analytic", j)):
        r = least_squares(f, x0, jac=jac, method="lm", xtol=1e-15, ftol=1e-15, gtol=1e-15)
        print(f"{name:18s} {label:19s} x = {np.array2string(r.x, precision=8)}  "
              f"sum f^2 = {2 * r.cost:.10g}  nfev = {r.nfev}  njev = {r.njev}")

r = least_squares(rosen, [-1.2, 1.0], jac=rosen_j, method="trf", bounds=([-np.inf, -np.inf], [0.5, np.inf]))
print(f"bounded Rosenbrock x1 <= 0.5 (trf) x = {r.x}  sum f^2 = {2 * r.cost:.10g}  nfev = {r.nfev}  njev = {r.njev}")

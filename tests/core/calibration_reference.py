#!/usr/bin/env python3
# The expected figures of tests/core/calibration_test.cpp, computed apart from the program: an exact
# rational least-squares fit (normal equations solved in fractions, so no rounding at all), the
# rejection beyond 2 S_T written afresh, S_T and r taken to 40 digits, printed for the test's table.
# The float difference is sampled at 4001 points of the range. Run: python3 calibration_reference.py
from fractions import Fraction as F
from decimal import Decimal, getcontext
import struct
getcontext().prec = 40

def solve(M, y):
    n = len(M)
    A = [row[:] + [y[i]] for i, row in enumerate(M)]
    for c in range(n):
        p = next(r for r in range(c, n) if A[r][c] != 0)
        A[c], A[p] = A[p], A[c]
        for r in range(n):
            if r != c and A[r][c] != 0:
                f = A[r][c] / A[c][c]
                A[r] = [a - f * b for a, b in zip(A[r], A[c])]
    return [A[i][n] / A[i][i] for i in range(n)]

def lsq(V, R, k):
    m = k + 1
    M = [[sum(v ** (i + j) for v in V) for j in range(m)] for i in range(m)]
    y = [sum(r * v ** i for v, r in zip(V, R)) for i in range(m)]
    a = solve(M, y)
    return a + [F(0)] * (4 - len(a))

def f(a, v): return sum(c * v ** i for i, c in enumerate(a))
def sqrt(x):
    return F((Decimal(x.numerator) / Decimal(x.denominator)).sqrt())

def stats(V, R, k):
    a = lsq(V, R, k)
    H = [f(a, v) for v in V]
    n = len(V)
    ss = sum((h - r) ** 2 for h, r in zip(H, R))
    st = sqrt(ss / (n - k - 1))
    mr = sum(R) / n; mh = sum(H) / n
    sxy = sum((h - mh) * (r - mr) for h, r in zip(H, R))
    sxx = sum((h - mh) ** 2 for h in H); syy = sum((r - mr) ** 2 for r in R)
    r = sxy / sqrt(sxx * syy) if sxx and syy else F(0)
    return a, H, st, r, mr

def tofloat(x): return struct.unpack('f', struct.pack('f', float(x)))[0]

def floatdiff(a, lo, hi):
    d = [F(tofloat(c)) - c for c in a]
    best = F(0)
    N = 4000
    for i in range(N + 1):
        v = lo + (hi - lo) * F(i, N)
        best = max(best, abs(f(d, v)))
    return best

def run(name, V, R, k, putback=()):
    V = [F(str(v)) for v in V]; R = [F(str(r)) for r in R]
    a, H, st, r, mr = stats(V, R, k)
    ratios = [abs(h - x) / st if st else F(0) for h, x in zip(H, R)]
    rej = [i for i, q in enumerate(ratios) if q > 2 and i not in putback]
    keep = [i for i in range(len(V)) if i not in rej]
    V2 = [V[i] for i in keep]; R2 = [R[i] for i in keep]
    a, H, st, r, mr = stats(V2, R2, k)
    lo, hi = min(V2), max(V2)
    print(f"// {name}: rejected {rej}, first-fit ratios of those {[float(ratios[i]) for i in rej]}")
    print("    {" + ", ".join("%.17g" % float(c) for c in a) + "},")
    print(f"    st {float(st):.17g}, r {float(r):.17g}, mean {float(mr):.17g}, ratio {float(st/mr):.17g}")
    print(f"    range {float(lo)}..{float(hi)}, f(lo) {float(f(a,lo)):.17g}, f(hi) {float(f(a,hi)):.17g}, floatdiff {float(floatdiff(a, lo, hi)):.6g}")

lin = lambda v: -27.3 + 0.016 * v
V1 = [3620, 3710, 3790, 3850, 3930, 4010, 4080, 4150, 4240, 4310, 4390, 4460]
n1 = [1.2, -0.8, 0.5, -1.5, 0.9, -0.3, 1.7, -1.1, 0.2, -0.6, 1.0, -1.2]
R1 = [round(lin(v) + e, 1) for v, e in zip(V1, n1)]
print("noisy V", V1); print("noisy R", R1)
run("noisy linear", V1, R1, 1)

V2 = [3500 + 90 * i for i in range(15)]
n2 = [0.4, -0.3, 0.5, -0.5, 0.2, -0.1, 0.3, 8.0, -0.4, 0.1, -0.2, 0.5, -0.3, 0.2, -0.4]
R2 = [round(lin(v) + e, 1) for v, e in zip(V2, n2)]
print("one V", V2); print("one R", R2)
run("one outlier", V2, R2, 1)
run("one outlier put back", V2, R2, 1, putback=(7,))

V3 = [3500 + 60 * i for i in range(20)]
n3 = [0.3, -0.2, 0.4, -0.4, 0.1, 6.5, 0.2, -0.3, 0.5, -0.1, 0.2, -0.5, 0.3, -6.5, 0.1, 0.4, -0.2, 0.3, -0.4, 0.2]
R3 = [round(lin(v) + e, 1) for v, e in zip(V3, n3)]
print("two V", V3); print("two R", R3)
run("two outliers", V3, R3, 1)

cub = lambda v: -31.4 + 0.0447 * v - 1.99e-5 * v * v + 3.2e-9 * v ** 3
V4 = list(range(3500, 4801, 100))
n4 = [0.12, -0.25, 0.08, 0.3, -0.15, 0.05, -0.28, 0.22, -0.06, 0.18, -0.1, 0.27, -0.2, 0.04]
R4 = [round(cub(v) + e, 2) for v, e in zip(V4, n4)]
print("cubic V", V4); print("cubic R", R4)
run("cubic", V4, R4, 3)
run("cubic data, quadratic", V4, R4, 2)

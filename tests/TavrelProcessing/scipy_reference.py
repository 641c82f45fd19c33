#!/usr/bin/env python3
"""Reference values from SciPy for the processing tests.

Reads a JSON list of cases on standard input and writes a JSON list of results, one per case:
  {"kind": "savgol", "y": [...], "window": w, "order": p, "deriv": d, "delta": h}
      -> the values of savgol_filter(y, w, p, deriv=d, delta=h, mode="interp")
  {"kind": "exact_smoothing", "y": [...], "window": w, "order": p}
      -> the same smoothing (mode="interp") in exact rational arithmetic, for windows and orders
         where savgol_filter's own least squares lose digits
  {"kind": "peaks", "y": [...], "prominence": p or null, "distance": d or null}
      -> {"peaks": [...], "prominences": [...], "left_bases": [...], "right_bases": [...]}
Floats are written as Python's shortest round-trip text, so nothing is lost on the way back.
Exits with status 77 when SciPy is not installed, so that the tests can skip.
"""
import json
import sys
from fractions import Fraction

try:
    import numpy as np
    from scipy.signal import find_peaks, peak_prominences, savgol_filter
except ImportError as error:
    print(f"SciPy is not installed: {error}", file=sys.stderr)
    sys.exit(77)


def exact_smoothing(y, window, order):
    """Least-squares polynomial smoothing with every step in exact fractions."""
    half, n = window // 2, order + 1
    positions = range(-half, half + 1)
    powers = [[Fraction(t) ** k for k in range(n)] for t in positions]
    normal = [[sum(row[r] * row[c] for row in powers) for c in range(n)] for r in range(n)]
    # (A^T A)^-1 A^T by Gauss-Jordan elimination on [A^T A | A^T].
    m = [normal[r] + [powers[j][r] for j in range(window)] for r in range(n)]
    for c in range(n):
        pivot = next(r for r in range(c, n) if m[r][c] != 0)
        m[c], m[pivot] = m[pivot], m[c]
        m[c] = [v / m[c][c] for v in m[c]]
        for r in range(n):
            if r != c and m[r][c] != 0:
                m[r] = [a - m[r][c] * b for a, b in zip(m[r], m[c])]
    fit = [row[n:] for row in m]  # polynomial coefficients from a window's values
    weights = [[sum(Fraction(t) ** k * fit[k][j] for k in range(n)) for j in range(window)]
               for t in positions]
    values = [Fraction(v) for v in y]
    size = len(values)
    result = []
    for i in range(size):
        start, row = (0, i) if i < half else (
            (size - window, i - size + window) if i >= size - half else (i - half, half))
        result.append(float(sum(w * v for w, v in zip(weights[row], values[start:]))))
    return result


def run(case):
    y = np.asarray(case["y"], dtype=float)
    if case["kind"] == "savgol":
        return savgol_filter(y, case["window"], case["order"], deriv=case["deriv"],
                             delta=case["delta"], mode="interp").tolist()
    if case["kind"] == "exact_smoothing":
        return exact_smoothing(case["y"], case["window"], case["order"])
    if case["kind"] == "peaks":
        peaks, _ = find_peaks(y, prominence=case.get("prominence"), distance=case.get("distance"))
        prominences, left, right = peak_prominences(y, peaks)
        return {"peaks": peaks.tolist(), "prominences": prominences.tolist(),
                "left_bases": left.tolist(), "right_bases": right.tolist()}
    raise ValueError(f"unknown case kind {case['kind']!r}")


json.dump([run(case) for case in json.load(sys.stdin)], sys.stdout)

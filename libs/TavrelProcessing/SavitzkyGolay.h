#pragma once

#include "Series.h"

#include <vector>

// Savitzky-Golay filtering: each point becomes the value (or a derivative) at that point of the
// polynomial of degree `order` fitted by least squares to the `window` points centred on it. The
// first and last window/2 points, which have no centred window, take the polynomial fitted to the
// first (last) `window` points, evaluated at their own positions. Interior points and edges alike
// match SciPy's savgol_filter(y, window, order, deriv=derivative, delta=delta, mode="interp").
//
// Requirements (ValueError otherwise, with the reason): `window` odd and at least 1 and no longer
// than `y`; 0 <= `order` < `window`; `derivative` 0, 1 or 2 and at most `order` (a higher one is
// zero everywhere); `delta` (the x spacing, by which derivatives are divided) finite and not 0.
std::vector<double> savitzky_golay(const std::vector<double>& y, int window, int order,
                                   int derivative = 0, double delta = 1.0);

// The series smoothed, titles and units kept. Its x must be evenly spaced and its y finite.
Series smooth(const Series& series, int window, int order);

// The first or second derivative dy/dx (`derivative` 1 or 2), in y units per x unit (per x unit
// squared); x evenly spaced, y finite. Titles and units are kept for the caller to name.
Series derivative(const Series& series, int window, int order, int derivative);

#pragma once

#include "Series.h"

#include <vector>

// Point-by-point operations that make a new series and leave their sources untouched. Each
// throws ValueError with the reason when it cannot be done; titles and units are taken from the
// (first) source, for the caller to rename.

// y minus its value at `at` (interpolated between neighbouring points when none lies there).
Series subtract_value_at(const Series& series, double at);

// y minus the straight line through the series' values at `first` and `second` (two different x
// values within the series).
Series subtract_line_through(const Series& series, double first, double second);

// y divided by its largest value, which must be greater than 0, so that the maximum becomes 1.
Series normalise_to_maximum(const Series& series);

// y divided by its value at `at`, which must not be 0, so that it becomes 1 there.
Series normalise_at(const Series& series, double at);

// a - b and a / b, point by point, for two series sampled at the same x values (x_mismatch); the
// x values are those of `a`. Where b is 0 the ratio has no value (NaN).
Series difference(const Series& a, const Series& b);
Series ratio(const Series& a, const Series& b);

// The mean of one or more series, and the sample standard deviation (divided by n - 1) of two or
// more, sampled at the same x values; the x values are those of the first.
Series mean(const std::vector<Series>& series);
Series standard_deviation(const std::vector<Series>& series);

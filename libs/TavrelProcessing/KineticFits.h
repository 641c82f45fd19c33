#pragma once

#include "Series.h"

#include <optional>

// Rates from a trace (y over time x): a straight line, and a first-order approach to a plateau.

// The part of `series` with from <= x <= to (the bounds in either order), titles kept.
Series time_window(const Series& series, double from, double to);

struct LineFit {
    double slope = 0.0;     // y units per x unit
    double intercept = 0.0; // y at x = 0
    // The fraction of the variance of y that the line explains; nothing for a flat signal, which
    // has no variance to explain (its slope is 0 and the line passes through every point).
    std::optional<double> r_squared;
    std::size_t n = 0; // points fitted
};

// The least-squares straight line through the points. Throws ValueError with fewer than two
// points at different x, or a value that is not a finite number.
LineFit fit_line(const Series& series);

struct FirstOrderFit {
    // y(t) = a_infinity + (a_start - a_infinity) * exp(-k * (t - t_start)): the first-order form
    // y = A_inf + (A_0 - A_inf) exp(-k t) with t counted from the first point fitted, so that a
    // window late in a run gives the amplitude where it starts instead of one extrapolated back.
    double k = 0.0;         // per x unit; always > 0
    double half_life = 0.0; // ln 2 / k, in x units
    double a_start = 0.0;
    double a_infinity = 0.0;
    double t_start = 0.0;
    double r_squared = 0.0;
    std::size_t n = 0;

    double value(double t) const;
};

// The least-squares first-order fit, rising or falling. Throws ValueError with the reason when
// there are fewer than 4 points at different times, a value is not a finite number, the signal is
// flat, or the data hold no first-order change that the window can resolve (the best k lies at
// the end of what the window can tell apart: a straight line, or a step over within the first
// sample).
FirstOrderFit fit_first_order(const Series& series);

#pragma once

#include <QString>

#include <optional>
#include <vector>

// One measured or derived curve: y over x (a spectrum over wavelength, a trace over time), with
// the texts that describe it. The library's own type, so that processing and file exchange need
// nothing of the application.
struct Series {
    QString title;
    QString x_units;
    QString y_units;
    std::vector<double> x;
    std::vector<double> y;

    std::size_t size() const { return x.size(); }
};

// Two x values count as the same when they differ by no more than this fraction of the larger
// magnitude (or of 1 near zero): what a value loses on its way through a file and back.
inline constexpr double SAME_X_TOLERANCE = 1e-9;

bool same_x_value(double a, double b);

// Why `a` and `b` are not sampled at the same x values ("different numbers of points (301 and
// 151)", "point 12 lies at x = 411.0 in one and 411.5 in the other"), or nothing when they are.
std::optional<QString> x_mismatch(const Series& a, const Series& b);

// Throws ValueError when the series has no points, x and y differ in length, or an x value is
// not a finite number.
void check_series(const Series& series);

// x values count as evenly spaced when each lies within this fraction of the spacing from where
// even spacing puts it: room for the rounding of x values that were computed or read from text.
inline constexpr double EVEN_SPACING_TOLERANCE = 1e-7;

// The spacing of evenly spaced x values ((last - first) / (n - 1), negative when x falls), or
// nothing when they are not evenly spaced or the series has fewer than two points.
std::optional<double> even_spacing(const std::vector<double>& x);

// y at `x_value`, interpolated linearly between the two nearest points when no point lies
// exactly there. x must be sorted (rising or falling). Throws ValueError when `x_value` lies
// outside the series.
double value_at(const Series& series, double x_value);

// Throws ValueError naming the first y value that is not a finite number (a gap such as a ratio
// over a zero leaves), for operations that would spread it over its neighbours.
void check_finite_y(const Series& series);

/*
 * Checks curves and reads positions and values from them. check_series() establishes what the
 * index arithmetic in value_at() relies on: x and y of equal length, at least one point, finite x.
 * value_at() therefore calls it first. same_x_value() decides whether two x values are the same
 * for both x_mismatch() and value_at(), while even_spacing() measures against the step instead.
 * Nothing is stored or changed here.
 */
#include "Series.h"

#include "TavrelCommon/Errors.h"
#include "TavrelCommon/TextForm.h"

#include <algorithm>
#include <cmath>

bool same_x_value(double a, double b) {
    // The floor of 1.0 keeps the tolerance from shrinking to nothing near zero: 0 and 5e-10 count
    // as the same. At 800 the allowance is 8e-7, so 800 and 800.0000005 match too.
    const double scale = std::max({std::abs(a), std::abs(b), 1.0});
    return std::abs(a - b) <= SAME_X_TOLERANCE * scale;
}

std::optional<QString> x_mismatch(const Series& a, const Series& b) {
    // Must come before the loop, which indexes b.x by the length of a.x.
    if (a.x.size() != b.x.size())
        return QString("they have different numbers of points (%1 and %2)")
            .arg(a.x.size())
            .arg(b.x.size());
    for (std::size_t i = 0; i < a.x.size(); ++i)
        if (!same_x_value(a.x[i], b.x[i]))
            return QString("point %1 lies at x = %2 in one and at x = %3 in the other")
                .arg(i + 1)
                .arg(format_real(a.x[i]), format_real(b.x[i]));
    return std::nullopt;
}

void check_series(const Series& series) {
    if (series.x.size() != series.y.size())
        throw ValueError(QString("\"%1\" has %2 x values but %3 y values")
                             .arg(series.title)
                             .arg(series.x.size())
                             .arg(series.y.size()));
    if (series.x.empty())
        throw ValueError(QString("\"%1\" has no points").arg(series.title));
    // Only x is tested. A NaN in y passes, because a ratio may leave gaps; operations that cannot
    // bear them call check_finite_y() as well.
    for (std::size_t i = 0; i < series.x.size(); ++i)
        if (!std::isfinite(series.x[i]))
            throw ValueError(QString("\"%1\": x value %2 is %3, not a finite number")
                                 .arg(series.title)
                                 .arg(i + 1)
                                 .arg(format_real(series.x[i])));
}

std::optional<double> even_spacing(const std::vector<double>& x) {
    const std::size_t n = x.size();
    if (n < 2)
        return std::nullopt;
    const double step = (x.back() - x.front()) / static_cast<double>(n - 1);
    // Without this, x values that are all equal would pass the test below and be reported as
    // evenly spaced by 0.
    if (step == 0.0)
        return std::nullopt;
    // Measured against the spacing, not against x: a step of 0.1 nm at 800 nm must be kept to
    // far better than a fraction of 800 nm to be called even.
    const double allowed = EVEN_SPACING_TOLERANCE * std::abs(step);
    // The two ends define the step, so only the points between them are tested. Each expected
    // position is computed from the front, so rounding does not add up along the curve. For 400,
    // 401, 402.1, 403 the step is 1 and the third point is 0.1 off, so there is no spacing.
    for (std::size_t i = 1; i + 1 < n; ++i)
        if (std::abs(x[i] - (x.front() + step * static_cast<double>(i))) > allowed)
            return std::nullopt;
    return step;
}

double value_at(const Series& series, double x_value) {
    check_series(series);
    const std::vector<double>& x = series.x;
    const std::size_t n = x.size();
    const bool rising = x.back() >= x.front();
    // Equal neighbours are accepted; only a step against the overall direction is refused.
    for (std::size_t i = 1; i < n; ++i)
        if (rising ? x[i] < x[i - 1] : x[i] > x[i - 1])
            throw ValueError(QString("\"%1\": the x values are not in order at point %2")
                                 .arg(series.title)
                                 .arg(i + 1));
    const double low = rising ? x.front() : x.back();
    const double high = rising ? x.back() : x.front();
    // Written as "not inside" so that a NaN x_value, for which both comparisons are false, is
    // refused too.
    if (!(x_value >= low - SAME_X_TOLERANCE * std::max(std::abs(low), 1.0) &&
          x_value <= high + SAME_X_TOLERANCE * std::max(std::abs(high), 1.0)))
        throw ValueError(
            QString("x = %1 lies outside \"%2\", which runs from %3 to %4")
                .arg(format_real(x_value), series.title, format_real(low), format_real(high)));
    // A matching point gives its y unchanged, the first one if several match. This also settles a
    // series of one point and positions a rounding error beyond either end, so the interpolation
    // below has two points around x_value.
    for (std::size_t i = 0; i < n; ++i)
        if (same_x_value(x[i], x_value))
            return series.y[i];
    // Between two points: the first point past x_value and the one before it.
    std::size_t after = 1;
    while (after < n - 1 && (rising ? x[after] < x_value : x[after] > x_value))
        ++after;
    const double x0 = x[after - 1], x1 = x[after];
    // With points (400, 1) and (402, 3), x = 400.5 gives the fraction 0.25 and the value 1.5. For
    // falling x both differences are negative and the fraction comes out the same way.
    const double fraction = (x_value - x0) / (x1 - x0);
    return series.y[after - 1] + fraction * (series.y[after] - series.y[after - 1]);
}

void check_finite_y(const Series& series) {
    for (std::size_t i = 0; i < series.y.size(); ++i)
        if (!std::isfinite(series.y[i]))
            throw ValueError(QString("\"%1\" has no finite value at x = %2 (%3)")
                                 .arg(series.title,
                                      format_real(i < series.x.size() ? series.x[i] : 0.0),
                                      format_real(series.y[i])));
}

/*
 * Makes new curves by arithmetic on the y values of one or more sources. Each operation validates
 * first, then copies a source, which carries over the x values, titles and units, and then
 * rewrites y in the copy. Operations on one curve get their checks from value_at() or
 * check_series(). Those on several go through checkSameX(), which also guarantees the equal
 * lengths that let one index serve all of them.
 */
#include "SeriesOperations.h"

#include "TavrelCommon/Errors.h"
#include "TavrelCommon/TextForm.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

void checkSameX(const Series& a, const Series& b) {
    check_series(a);
    check_series(b);
    if (const auto reason = x_mismatch(a, b))
        throw ValueError(QString("\"%1\" and \"%2\" are not sampled at the same x values: %3.")
                             .arg(a.title, b.title, *reason));
}

// Each series is compared with the first, not with its neighbour, so small x differences cannot
// add up along the list. The first is checked on its own because the loop does not run for a
// single series. Callers pass at least 1, which keeps front() valid.
void checkSameX(const std::vector<Series>& series, std::size_t at_least) {
    if (series.size() < at_least)
        throw ValueError(
            QString("This needs at least %1 series, not %2.").arg(at_least).arg(series.size()));
    check_series(series.front());
    for (std::size_t i = 1; i < series.size(); ++i)
        checkSameX(series.front(), series[i]);
}

} // namespace

Series subtract_value_at(const Series& series, double at) {
    const double base = value_at(series, at);
    Series result = series;
    for (double& y : result.y)
        y -= base;
    return result;
}

Series subtract_line_through(const Series& series, double first, double second) {
    // Positions this close would make the divisor of the slope zero or nearly so.
    if (same_x_value(first, second))
        throw ValueError(QString("A straight line needs two different x values, not %1 twice.")
                             .arg(format_real(first)));
    const double y_first = value_at(series, first);
    const double slope = (value_at(series, second) - y_first) / (second - first);
    Series result = series;
    // The line is subtracted over the whole curve, also outside the two positions. With y = 2 at
    // 400 and y = 4 at 500 the slope is 0.02, so the point at 450 loses 3 and the one at 550 loses
    // 5.
    for (std::size_t i = 0; i < result.y.size(); ++i)
        result.y[i] -= y_first + slope * (series.x[i] - first);
    return result;
}

Series normalise_to_maximum(const Series& series) {
    check_series(series);
    // A NaN compares false with everything, so the maximum found would depend on where it stands.
    // check_series() before it rules out an empty y, for which max_element() would return an end
    // iterator.
    check_finite_y(series);
    const double largest = *std::max_element(series.y.begin(), series.y.end());
    if (!(largest > 0.0))
        throw ValueError(QString("\"%1\" cannot be normalised to its maximum: its largest value "
                                 "is %2, not above 0.")
                             .arg(series.title, format_real(largest)));
    Series result = series;
    for (double& y : result.y)
        y /= largest;
    return result;
}

Series normalise_at(const Series& series, double at) {
    const double value = value_at(series, at);
    // A negative value is accepted; dividing by it turns the sign of the whole curve.
    if (value == 0.0 || !std::isfinite(value))
        throw ValueError(QString("\"%1\" cannot be normalised at x = %2: its value there is %3.")
                             .arg(series.title, format_real(at), format_real(value)));
    Series result = series;
    for (double& y : result.y)
        y /= value;
    return result;
}

Series difference(const Series& a, const Series& b) {
    checkSameX(a, b);
    Series result = a;
    for (std::size_t i = 0; i < result.y.size(); ++i)
        result.y[i] -= b.y[i];
    return result;
}

Series ratio(const Series& a, const Series& b) {
    checkSameX(a, b);
    Series result = a;
    // The explicit test gives NaN for any a over zero, where plain division would give an infinity
    // for a non-zero a. check_finite_y() later recognises such a gap.
    for (std::size_t i = 0; i < result.y.size(); ++i)
        result.y[i] = b.y[i] == 0.0 ? std::numeric_limits<double>::quiet_NaN() : a.y[i] / b.y[i];
    return result;
}

Series mean(const std::vector<Series>& series) {
    checkSameX(series, 1);
    Series result = series.front();
    for (std::size_t i = 0; i < result.y.size(); ++i) {
        double sum = 0.0;
        for (const Series& s : series)
            sum += s.y[i];
        result.y[i] = sum / static_cast<double>(series.size());
    }
    return result;
}

Series standard_deviation(const std::vector<Series>& series) {
    // Two series at least, so that the divisor n - 1 below is not 0.
    checkSameX(series, 2);
    const Series average = mean(series);
    Series result = series.front();
    for (std::size_t i = 0; i < result.y.size(); ++i) {
        // Two passes (the mean first), which keeps the precision that a sum of squares minus a
        // squared sum loses when the spread is small against the values.
        double squares = 0.0;
        for (const Series& s : series)
            squares += (s.y[i] - average.y[i]) * (s.y[i] - average.y[i]);
        // For the values 2, 4 and 6 the mean is 4, the squares add up to 8, and the square root of
        // 8 / 2 gives 2.
        result.y[i] = std::sqrt(squares / static_cast<double>(series.size() - 1));
    }
    return result;
}

/*
 * Smooths or differentiates evenly sampled data by fitting a polynomial to a sliding window by
 * least squares. The fit is linear in the y values, so its weights are worked out once per call
 * and each output point is then a single dot product. The series functions check the data and find
 * the x spacing before they pass the plain y values to savitzky_golay, which checks the settings
 * itself and can also be called directly.
 */
#include "SavitzkyGolay.h"

#include "TavrelCommon/Errors.h"
#include "TavrelCommon/TextForm.h"

#include <Eigen/Dense>

#include <cmath>

namespace {

// Refuses settings for which the fit or the indexing would not hold. The window is known to be
// positive by the time it is cast to an unsigned type for the comparison with the size.
void checkSettings(std::size_t size, int window, int order, int derivative, double delta) {
    if (window < 1 || window % 2 == 0)
        throw ValueError(
            QString("The window must be an odd number of points, not %1.").arg(window));
    if (order < 0 || order >= window)
        throw ValueError(QString("The polynomial order must be at least 0 and less than the "
                                 "window (%1 points), not %2.")
                             .arg(window)
                             .arg(order));
    if (derivative < 0 || derivative > 2)
        throw ValueError(
            QString("Only the first and second derivative are offered, not %1.").arg(derivative));
    if (derivative > order)
        throw ValueError(QString("A derivative of order %1 needs a polynomial of order %1 or "
                                 "more; with order %2 it is zero everywhere.")
                             .arg(derivative)
                             .arg(order));
    if (!std::isfinite(delta) || delta == 0.0)
        throw ValueError(QString("The x spacing must be a finite number other than 0, not %1.")
                             .arg(format_real(delta)));
    if (static_cast<std::size_t>(window) > size)
        throw ValueError(QString("The window (%1 points) is longer than the series (%2 points).")
                             .arg(window)
                             .arg(size));
}

// Row r holds the weights that give the fitted polynomial's derivative at window position r from
// the window's values: the middle row serves every interior point, the others the edges.
// Positions are scaled to -1..1 so that the least-squares problem stays well conditioned for
// long windows and high orders.
Eigen::MatrixXd filterWeights(int window, int order, int derivative, double delta) {
    const int half = window / 2;
    // A window of 5 puts its points at -1, -0.5, 0, 0.5 and 1. A window of 1 has half 0, and the
    // scale of 1 avoids dividing by zero.
    const double scale = half > 0 ? half : 1.0;
    // One row per window position, one column per power of t. As the order is less than the window
    // and the positions differ, the columns are independent and the fit has a single solution.
    Eigen::MatrixXd powers(window, order + 1);
    for (int j = 0; j < window; ++j) {
        const double t = (j - half) / scale;
        double power = 1.0;
        for (int k = 0; k <= order; ++k, power *= t)
            powers(j, k) = power;
    }
    // The least-squares solution for each unit vector: column j gives the polynomial's
    // coefficients for a window that is 1 at position j and 0 elsewhere.
    const Eigen::MatrixXd coefficients =
        powers.colPivHouseholderQr().solve(Eigen::MatrixXd::Identity(window, window));

    Eigen::MatrixXd weights = Eigen::MatrixXd::Zero(window, window);
    for (int r = 0; r < window; ++r) {
        const double t = (r - half) / scale;
        // Powers below the derivative's order vanish on differentiation. For k = 3 and the second
        // derivative the factor is 3 * 2 = 6, times t.
        for (int k = derivative; k <= order; ++k) {
            double factor = 1.0; // k! / (k - derivative)! * t^(k - derivative)
            for (int m = 0; m < derivative; ++m)
                factor *= k - m;
            // At the middle position t is 0, and pow(0, 0) is 1, so there only the term with k
            // equal to the derivative's order counts.
            factor *= std::pow(t, k - derivative);
            weights.row(r) += factor * coefficients.row(k);
        }
    }
    // Goes from scaled positions back to x units: one step of t spans scale * delta. With window 5
    // and delta 0.1 that is 0.2, so first derivatives are divided by 0.2 and second ones by 0.04;
    // smoothing divides by 1. A negative delta, for falling x, turns the sign of the first
    // derivative.
    return weights / std::pow(scale * delta, derivative);
}

} // namespace

std::vector<double> savitzky_golay(const std::vector<double>& y, int window, int order,
                                   int derivative, double delta) {
    // Has to come first: a window no longer than the series keeps the unsigned n - half and n - w
    // below from wrapping.
    checkSettings(y.size(), window, order, derivative, delta);
    const Eigen::MatrixXd weights = filterWeights(window, order, derivative, delta);
    const std::size_t n = y.size();
    const std::size_t w = static_cast<std::size_t>(window);
    const std::size_t half = w / 2;
    const Eigen::Map<const Eigen::VectorXd> values(y.data(), static_cast<Eigen::Index>(n));
    const auto w_index = static_cast<Eigen::Index>(w);

    std::vector<double> result(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t start = 0, row = 0;
        // Near the ends the window stops moving and the row changes instead, so the result is as
        // long as the input. With n = 10 and w = 5, points 0 and 1 use rows 0 and 1 of the window
        // at 0, points 2 to 7 sit in the middle of their own window, and points 8 and 9 use rows 3
        // and 4 of the window at 5.
        if (i < half) {
            start = 0;
            row = i;
        } else if (i >= n - half) {
            start = n - w;
            row = i - start;
        } else {
            start = i - half;
            row = half;
        }
        result[i] = weights.row(static_cast<Eigen::Index>(row))
                        .dot(values.segment(static_cast<Eigen::Index>(start), w_index).transpose());
    }
    return result;
}

namespace {

Series filtered(const Series& series, int window, int order, int derivative) {
    check_series(series);
    check_finite_y(series);
    // A single point has no spacing. Only window 1 with order 0 and derivative 0 passes the checks
    // then, and for these delta has no effect.
    double delta = 1.0;
    if (series.size() > 1) {
        const auto spacing = even_spacing(series.x);
        if (!spacing)
            throw ValueError(QString("\"%1\" is not sampled at evenly spaced x values, which "
                                     "Savitzky-Golay filtering needs.")
                                 .arg(series.title));
        delta = *spacing;
    }
    // The copy keeps x and the other fields; only y is replaced.
    Series result = series;
    result.y = savitzky_golay(series.y, window, order, derivative, delta);
    return result;
}

} // namespace

Series smooth(const Series& series, int window, int order) {
    return filtered(series, window, order, 0);
}

Series derivative(const Series& series, int window, int order, int derivative) {
    // Derivative 0 has to be refused here, since checkSettings accepts it and the call would
    // return smoothed values.
    if (derivative < 1 || derivative > 2)
        throw ValueError(
            QString("Only the first and second derivative are offered, not %1.").arg(derivative));
    return filtered(series, window, order, derivative);
}

#include "KineticFits.h"

#include "TavrelCommon/Errors.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

void checkTrace(const Series& series) {
    check_series(series);
    check_finite_y(series);
}

// The number of different x values.
std::size_t distinctTimes(std::vector<double> x) {
    std::sort(x.begin(), x.end());
    return static_cast<std::size_t>(std::unique(x.begin(), x.end()) - x.begin());
}

double mean(const std::vector<double>& values) {
    double sum = 0.0;
    for (const double v : values)
        sum += v;
    return sum / static_cast<double>(values.size());
}

// Sum of squared deviations from the mean.
double spread(const std::vector<double>& values) {
    const double m = mean(values);
    double sum = 0.0;
    for (const double v : values)
        sum += (v - m) * (v - m);
    return sum;
}

// Whether values whose squared deviations from their mean sum to `spread` differ by no more than
// rounding (a constant signal whose mean was not exact).
bool isFlat(const std::vector<double>& values, double spread) {
    double largest = 0.0;
    for (const double v : values)
        largest = std::max(largest, std::abs(v));
    const double resolution = 1e-12 * largest;
    return spread <= resolution * resolution * static_cast<double>(values.size());
}

// For a fixed k the first-order form is linear in its two amplitudes: y = c0 + c1 * e with
// e = exp(-k * tau). Gives the best amplitudes and their sum of squared residuals.
struct Amplitudes {
    double plateau = 0.0; // c0 = a_infinity
    double change = 0.0;  // c1 = a_start - a_infinity
    double residual = 0.0;
};

Amplitudes bestAmplitudes(const std::vector<double>& tau, const std::vector<double>& y,
                          double y_mean, double y_spread, double k) {
    const std::size_t n = tau.size();
    std::vector<double> e(n);
    double e_mean = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        e[i] = std::exp(-k * tau[i]);
        e_mean += e[i];
    }
    e_mean /= static_cast<double>(n);
    double see = 0.0, sey = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        see += (e[i] - e_mean) * (e[i] - e_mean);
        sey += (e[i] - e_mean) * (y[i] - y_mean);
    }
    Amplitudes best;
    if (see <= 0.0) { // every e alike: the form cannot change over the window
        best.plateau = y_mean;
        best.residual = y_spread;
        return best;
    }
    best.change = sey / see;
    best.plateau = y_mean - best.change * e_mean;
    best.residual = std::max(0.0, y_spread - sey * sey / see);
    return best;
}

double sumOfSquares(const std::vector<double>& tau, const std::vector<double>& y, double plateau,
                    double change, double k) {
    double sum = 0.0;
    for (std::size_t i = 0; i < tau.size(); ++i) {
        const double r = y[i] - (plateau + change * std::exp(-k * tau[i]));
        sum += r * r;
    }
    return sum;
}

} // namespace

Series time_window(const Series& series, double from, double to) {
    check_series(series);
    const double low = std::min(from, to), high = std::max(from, to);
    Series part = series;
    part.x.clear();
    part.y.clear();
    for (std::size_t i = 0; i < series.size(); ++i)
        if (series.x[i] >= low && series.x[i] <= high) {
            part.x.push_back(series.x[i]);
            part.y.push_back(series.y[i]);
        }
    return part;
}

LineFit fit_line(const Series& series) {
    if (series.x.empty() && series.y.empty())
        throw ValueError("A straight line needs at least 2 points at different times; the window "
                         "holds none.");
    checkTrace(series);
    if (distinctTimes(series.x) < 2)
        throw ValueError(QString("A straight line needs at least 2 points at different times; "
                                 "the window holds %1 at one time.")
                             .arg(series.size()));
    const double x_mean = mean(series.x), y_mean = mean(series.y);
    double sxx = 0.0, sxy = 0.0, syy = 0.0;
    for (std::size_t i = 0; i < series.size(); ++i) {
        const double dx = series.x[i] - x_mean, dy = series.y[i] - y_mean;
        sxx += dx * dx;
        sxy += dx * dy;
        syy += dy * dy;
    }
    LineFit fit;
    fit.n = series.size();
    if (isFlat(series.y, syy)) {
        fit.intercept = y_mean;
        return fit;
    }
    fit.slope = sxy / sxx;
    fit.intercept = y_mean - fit.slope * x_mean;
    fit.r_squared = std::clamp(sxy * sxy / (sxx * syy), 0.0, 1.0);
    return fit;
}

double FirstOrderFit::value(double t) const {
    return a_infinity + (a_start - a_infinity) * std::exp(-k * (t - t_start));
}

FirstOrderFit fit_first_order(const Series& series) {
    constexpr std::size_t LEAST_POINTS = 4;
    if (series.x.empty() && series.y.empty())
        throw ValueError("A first-order fit needs at least 4 points at different times; the "
                         "window holds none.");
    checkTrace(series);
    const std::size_t times = distinctTimes(series.x);
    if (times < LEAST_POINTS)
        throw ValueError(QString("A first-order fit needs at least %1 points at different times; "
                                 "the window holds %2.")
                             .arg(LEAST_POINTS)
                             .arg(times));

    const std::vector<double>& y = series.y;
    const double y_mean = mean(y);
    const double y_spread = spread(y);
    if (isFlat(y, y_spread))
        throw ValueError("The signal is flat over the window: there is no change to fit.");

    const double t_start = *std::min_element(series.x.begin(), series.x.end());
    std::vector<double> tau(series.size());
    for (std::size_t i = 0; i < tau.size(); ++i)
        tau[i] = series.x[i] - t_start;
    std::vector<double> sorted = tau;
    std::sort(sorted.begin(), sorted.end());
    const double span = sorted.back();
    double step = span;
    for (std::size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i] > sorted[i - 1])
            step = std::min(step, sorted[i] - sorted[i - 1]);

    // What the window can tell apart: from a change of 1e-4 of the way to the plateau over the
    // whole window (all but a straight line) to one that is over within one sample (a step).
    // The best k on a logarithmic grid first, so that noise cannot trap the search in a local
    // minimum; then the bracket around it narrowed by golden sections.
    const double k_low = 1e-4 / span, k_high = 30.0 / step;
    constexpr int GRID = 240;
    const double log_low = std::log(k_low), log_high = std::log(k_high);
    auto residualAt = [&](double log_k) {
        return bestAmplitudes(tau, y, y_mean, y_spread, std::exp(log_k)).residual;
    };
    int best = 0;
    double best_residual = residualAt(log_low);
    for (int j = 1; j < GRID; ++j) {
        const double r = residualAt(log_low + (log_high - log_low) * j / (GRID - 1));
        if (r < best_residual) {
            best_residual = r;
            best = j;
        }
    }
    if (best == 0)
        throw ValueError("The data show no first-order curvature over the window (they follow a "
                         "straight line): fit a straight line, or widen the window.");
    if (best == GRID - 1)
        throw ValueError("The change is over within the first sample of the window (a step): "
                         "the window cannot resolve its rate.");

    double a = log_low + (log_high - log_low) * (best - 1) / (GRID - 1);
    double b = log_low + (log_high - log_low) * (best + 1) / (GRID - 1);
    const double golden = (std::sqrt(5.0) - 1.0) / 2.0;
    double c = b - golden * (b - a), d = a + golden * (b - a);
    double fc = residualAt(c), fd = residualAt(d);
    for (int iteration = 0; iteration < 100 && b - a > 1e-13; ++iteration) {
        if (fc < fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - golden * (b - a);
            fc = residualAt(c);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + golden * (b - a);
            fd = residualAt(d);
        }
    }
    double k = std::exp((a + b) / 2.0);
    Amplitudes amplitudes = bestAmplitudes(tau, y, y_mean, y_spread, k);

    // A few Gauss-Newton steps on all three parameters sharpen k beyond what the flat bottom of
    // the residual lets the bracket find; a step is taken only when it lowers the residual.
    double plateau = amplitudes.plateau, change = amplitudes.change;
    double residual = sumOfSquares(tau, y, plateau, change, k);
    const auto n = static_cast<Eigen::Index>(tau.size());
    for (int iteration = 0; iteration < 8; ++iteration) {
        Eigen::MatrixXd jacobian(n, 3);
        Eigen::VectorXd r(n);
        for (Eigen::Index i = 0; i < n; ++i) {
            const double e = std::exp(-k * tau[static_cast<std::size_t>(i)]);
            jacobian(i, 0) = 1.0;
            jacobian(i, 1) = e;
            jacobian(i, 2) = -change * tau[static_cast<std::size_t>(i)] * e;
            r(i) = y[static_cast<std::size_t>(i)] - (plateau + change * e);
        }
        const Eigen::Vector3d delta = jacobian.colPivHouseholderQr().solve(r);
        const double k_next = k + delta(2);
        if (!delta.allFinite() || !(k_next > 0.0))
            break;
        const double next = sumOfSquares(tau, y, plateau + delta(0), change + delta(1), k_next);
        if (!(next < residual))
            break;
        plateau += delta(0);
        change += delta(1);
        k = k_next;
        residual = next;
    }

    // Past this, less than 1e-5 of the change is left at the second sample: the data cannot tell
    // this k from any larger one.
    if (k * step > 11.5)
        throw ValueError("The change is over within the first sample of the window (a step): "
                         "the window cannot resolve its rate.");

    FirstOrderFit fit;
    fit.k = k;
    fit.half_life = std::numbers::ln2 / k;
    fit.a_infinity = plateau;
    fit.a_start = plateau + change;
    fit.t_start = t_start;
    fit.r_squared = std::clamp(1.0 - residual / y_spread, 0.0, 1.0);
    fit.n = series.size();
    return fit;
}

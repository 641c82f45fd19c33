/*
 * Turns lists of doubles into whole numbers that share one power-of-ten factor, and raw numbers
 * with a factor back into doubles. scale_to_wholes() settles the count of decimals, factor_text()
 * writes the factor that follows from it, and apply_factor() undoes the scaling with the same
 * division that scale_to_wholes() used to test its choice.
 */
#include "JcampNumbers.h"

#include "TavrelCommon/TextForm.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int MOST_DECIMALS = 22; // 10^22 is the largest power of ten a double holds exactly
constexpr double LARGEST_WHOLE = 1e15;

constexpr std::array<double, MOST_DECIMALS + 1> POWERS = [] {
    std::array<double, MOST_DECIMALS + 1> powers{};
    double p = 1.0;
    for (double& power : powers) {
        power = p;
        p *= 10.0;
    }
    return powers;
}();

double scaled(double value, int decimals) {
    return decimals >= 0 ? value * POWERS[static_cast<std::size_t>(decimals)]
                         : value / POWERS[static_cast<std::size_t>(-decimals)];
}

double unscaled(double whole, int decimals) {
    return decimals >= 0 ? whole / POWERS[static_cast<std::size_t>(decimals)]
                         : whole * POWERS[static_cast<std::size_t>(-decimals)];
}

} // namespace

ScaledValues scale_to_wholes(const std::vector<double>& values) {
    double largest = 0.0;
    for (const double v : values)
        largest = std::max(largest, std::abs(v));
    // The most decimals that keep the largest whole number below 10^15.
    int most = 0;
    if (largest > 0.0) {
        most = static_cast<int>(std::floor(std::log10(LARGEST_WHOLE / largest)));
        while (most > -MOST_DECIMALS && std::abs(scaled(largest, most)) >= LARGEST_WHOLE)
            --most;
        most = std::clamp(most, -MOST_DECIMALS, MOST_DECIMALS);
    }
    // Whole numbers of the values' own unit where they suffice (counts stay counts); a coarser
    // factor only where the values are too large for that.
    int decimals = most;
    // Tries the coarser scales first, testing each by reading the values back. For 0.5 and 1.25, d
    // = 0 turns 0.5 into 1 and d = 1 turns 1.25 into 1.3, but d = 2 returns both, as 50 and 125.
    // An empty or all-zero list leaves most at 0 and skips the loop.
    for (int d = std::min(0, most); d < most; ++d) {
        const bool exact = std::all_of(values.begin(), values.end(), [d](double v) {
            return unscaled(std::round(scaled(v, d)), d) == v;
        });
        if (exact) {
            decimals = d;
            break;
        }
    }
    ScaledValues result;
    result.decimals = decimals;
    result.wholes.reserve(values.size());
    for (const double v : values)
        result.wholes.push_back(static_cast<std::int64_t>(std::llround(scaled(v, decimals))));
    return result;
}

QString factor_text(int decimals) {
    if (decimals == 0)
        return "1";
    return QString("1E%1").arg(-decimals);
}

double apply_factor(double raw, double factor) {
    if (factor > 0.0 && factor < 1.0) {
        const double inverse = std::round(1.0 / factor);
        for (int n = 1; n <= MOST_DECIMALS; ++n)
            if (inverse == POWERS[static_cast<std::size_t>(n)] &&
                1.0 / POWERS[static_cast<std::size_t>(n)] == factor)
                return raw / inverse;
    }
    return raw * factor;
}

QString jcamp_real(double value) {
    return format_real(value).toUpper();
}

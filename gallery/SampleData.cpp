/*
 * Computes the sample curves as smooth models with Gaussian noise on top. Each generator function
 * seeds its own random engine, so the calls do not influence one another and equal arguments give
 * equal data. The two spectra share one wavelength grid, while the detector trace has its own time
 * axis.
 */
#include "SampleData.h"

#include <cmath>
#include <random>

namespace {

constexpr double FIRST_NM = 300;
constexpr double LAST_NM = 800;

// The height is 1 at the centre and `width` is the standard deviation, so one width away about
// 0.61 remains.
double gaussian(double x, double centre, double width) {
    const double z = (x - centre) / width;
    return std::exp(-0.5 * z * z);
}

// Both ends are included, which gives 501 points. Whole numbers are exact in a double, so rounding
// cannot drop the last one.
QVector<double> wavelengths() {
    QVector<double> x;
    for (double nm = FIRST_NM; nm <= LAST_NM; nm += 1)
        x.append(nm);
    return x;
}

} // namespace

Series absorbance_spectrum(const QVector<AbsorptionBand>& bands, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, 0.004);
    Series series{wavelengths(), {}};
    for (const double nm : series.x) {
        // Scattering rises towards the ultraviolet.
        double value = 0.02 + 0.05 * std::pow(FIRST_NM / nm, 4);
        for (const AbsorptionBand& band : bands)
            value += band.peak * gaussian(nm, band.centre_nm, band.width_nm);
        series.y.append(value + noise(random));
    }
    return series;
}

Series lamp_reference_spectrum() {
    std::mt19937 random(7);
    Series series{wavelengths(), {}};
    for (const double nm : series.x) {
        const double counts =
            2.4e6 * gaussian(nm, 452, 11) + 1.25e6 * gaussian(nm, 565, 62) + 2.0e4;
        // The spread depends on the level, so each point needs its own distribution: 1,000,000
        // counts give a spread of 4000.
        std::normal_distribution<double> shot(0, std::sqrt(counts) * 4);
        series.y.append(std::round(counts + shot(random)));
    }
    return series;
}

Series detector_trace(int points) {
    constexpr double RATE_HZ = 1000;
    constexpr double DARK = 5200;
    constexpr double LIT = 182000;
    constexpr double SWITCH_ON_S = 18;
    constexpr double SETTLE_S = 2.5;
    std::mt19937 random(11);
    std::normal_distribution<double> unit(0, 1);
    Series series;
    series.x.reserve(points);
    series.y.reserve(points);
    for (int i = 0; i < points; ++i) {
        const double t = i / RATE_HZ;
        double level = DARK;
        // At 18 s the level jumps by 65 % of the step, to 5200 + 0.65 * 176800 = 120120 before
        // drift and noise; the rest follows exponentially towards 182000.
        if (t >= SWITCH_ON_S)
            level += (LIT - DARK) * (1 - 0.35 * std::exp(-(t - SWITCH_ON_S) / SETTLE_S));
        level *= 1 + 0.01 * std::sin(2 * M_PI * t / 40); // lamp warm-up drift
        series.x.append(t);
        series.y.append(std::round(level + unit(random) * 3 * std::sqrt(level)));
    }
    return series;
}

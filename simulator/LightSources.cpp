#include "LightSources.h"

#include "Gaussian.h"

#include <cmath>
#include <numbers>

namespace sim {

namespace {

constexpr double BLUE_CENTRE = 450.0, BLUE_WIDTH = 10.0, BLUE_PEAK = 1.0;
constexpr double PHOSPHOR_CENTRE = 570.0, PHOSPHOR_WIDTH = 60.0, PHOSPHOR_PEAK = 0.7;

} // namespace

double white_light_spectrum(double wavelength_nm) {
    if (wavelength_nm <= 0.0)
        return 0.0;
    return BLUE_PEAK * gaussian(wavelength_nm, BLUE_CENTRE, BLUE_WIDTH) +
           PHOSPHOR_PEAK * gaussian(wavelength_nm, PHOSPHOR_CENTRE, PHOSPHOR_WIDTH);
}

double white_light_total() {
    // Integral of the two bands, in units of "1 nm at the blue peak" scaled to a 4 nm slit.
    const double root_two_pi = std::sqrt(2.0 * std::numbers::pi);
    const double area = root_two_pi * (BLUE_PEAK * BLUE_WIDTH + PHOSPHOR_PEAK * PHOSPHOR_WIDTH);
    return area / 4.0;
}

double uv_light_spectrum(double wavelength_nm) {
    return gaussian(wavelength_nm, UV_LIGHT_CENTRE_NM, UV_LIGHT_WIDTH_NM);
}

} // namespace sim

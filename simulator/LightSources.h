#pragma once

namespace sim {

// Relative spectral output of the two light sources at full power, peak about 1.
// The white source is a phosphor-converted LED: a narrow blue line and a broad yellow band,
// with almost nothing below 400 nm or above 800 nm.
double white_light_spectrum(double wavelength_nm);
// The whole white output, as seen through the monochromator's zeroth order.
double white_light_total();

// The UV source is an LED around 365 nm. It shines on the sample directly, not through the
// input monochromator.
double uv_light_spectrum(double wavelength_nm);
constexpr double UV_LIGHT_CENTRE_NM = 365.0;
constexpr double UV_LIGHT_WIDTH_NM = 6.0;

} // namespace sim

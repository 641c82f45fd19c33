/*
 * Computes how a sample absorbs, passes and emits light: Gaussian bands add up to the absorbance,
 * which sets the transmitted fraction, and a separate band gives the emission. The presets supply
 * complete samples, and at() derives the faded state from one. Call at() on the sample as first
 * put in, since its result keeps the rate and would fade a second time.
 */
#include "SimulatedSample.h"

#include "Gaussian.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sim {

double SimulatedSample::absorbance(double wavelength_nm) const {
    double total = 0.0;
    for (const AbsorptionBand& band : bands)
        total += band.peak_absorbance * gaussian(wavelength_nm, band.centre_nm, band.width_nm);
    return total;
}

double SimulatedSample::transmittance(double wavelength_nm) const {
    return cuvette_transmission * std::pow(10.0, -absorbance(wavelength_nm));
}

double SimulatedSample::emissionDensity(double wavelength_nm) const {
    if (quantum_yield <= 0.0)
        return 0.0;
    // Area under a Gaussian of height one, so that the band integrates to the quantum yield; for
    // the dye it is 22 * 2.507 = 55.1 nm.
    const double area = emission_width_nm * std::sqrt(2.0 * std::numbers::pi);
    return quantum_yield * gaussian(wavelength_nm, emission_centre_nm, emission_width_nm) / area;
}

SimulatedSample SimulatedSample::at(double seconds) const {
    if (first_order_rate <= 0.0)
        return *this;
    // For the fading dye, 20 s at 0.05 per second leave 0.2 + 0.8 * e^-1 = 0.49 of each peak.
    // Negative times count as zero.
    const double strength =
        remaining_fraction +
        (1.0 - remaining_fraction) * std::exp(-first_order_rate * std::max(seconds, 0.0));
    SimulatedSample now = *this;
    for (AbsorptionBand& band : now.bands)
        band.peak_absorbance *= strength;
    return now;
}

SimulatedSample SimulatedSample::none() {
    return {"none", {}, 0.0, 1.0, 0.0, 1.0, 0.0};
}

SimulatedSample SimulatedSample::clearCuvette() {
    return {"clear cuvette", {}, 0.0, 1.0, 0.0, 0.92, 0.002};
}

SimulatedSample SimulatedSample::dye() {
    return {"dye", {{500.0, 25.0, 1.0}, {350.0, 20.0, 0.3}}, 550.0, 22.0, 0.6, 0.92, 0.004};
}

SimulatedSample SimulatedSample::fadingDye(double rate) {
    SimulatedSample sample = dye();
    sample.name = "fading dye";
    sample.first_order_rate = rate;
    sample.remaining_fraction = 0.2;
    return sample;
}

SimulatedSample SimulatedSample::preset(SampleKind kind) {
    switch (kind) {
    case SampleKind::None:
        return none();
    case SampleKind::ClearCuvette:
        return clearCuvette();
    case SampleKind::Dye:
        return dye();
    case SampleKind::FadingDye:
        return fadingDye();
    }
    return none();
}

} // namespace sim

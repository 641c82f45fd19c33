#pragma once

#include <QString>

#include <vector>

namespace sim {

// What sits in the cuvette holder. Absorbance follows Gaussian bands, fluorescence a Gaussian
// emission band whose area is the quantum yield.
struct AbsorptionBand {
    double centre_nm;
    double width_nm; // standard deviation
    double peak_absorbance;
};

enum class SampleKind { None, ClearCuvette, Dye, FadingDye };

struct SimulatedSample {
    QString name;
    std::vector<AbsorptionBand> bands;
    double emission_centre_nm = 0.0;
    double emission_width_nm = 1.0;
    double quantum_yield = 0.0;
    // Light lost at the cuvette walls, independent of wavelength.
    double cuvette_transmission = 1.0;
    // Fraction of the exciting light scattered towards the emission detector.
    double scattering = 0.0;
    // A sample that changes with time: its absorption bands fade from their full strength towards
    // `remaining_fraction` of it at a first-order rate (per second; 0: it never changes), so that
    // its absorbance at any wavelength follows A(t) = A_inf + (A_0 - A_inf) e^(-k t), t counted
    // from the moment it is put in the holder. Its fluorescence follows the light it absorbs.
    double first_order_rate = 0.0;
    double remaining_fraction = 0.0;

    // The sample `seconds` after it was put in the holder.
    SimulatedSample at(double seconds) const;

    double absorbance(double wavelength_nm) const;
    // Fraction of the light at that wavelength that reaches the absorption detector.
    double transmittance(double wavelength_nm) const;
    // Emitted photons per absorbed photon and per nanometre at that wavelength.
    double emissionDensity(double wavelength_nm) const;

    // An empty holder: nothing absorbs, nothing scatters.
    static SimulatedSample none();
    // A cuvette of clear solvent: wall losses and a little scattering.
    static SimulatedSample clearCuvette();
    // A dye that absorbs around 500 nm (and weakly around 350 nm) and fluoresces around 550 nm.
    static SimulatedSample dye();
    // The dye, fading at FADING_RATE per second to a fifth of its absorbance.
    static SimulatedSample fadingDye(double rate = FADING_RATE);
    static constexpr double FADING_RATE = 0.05;
    static SimulatedSample preset(SampleKind kind);
};

} // namespace sim

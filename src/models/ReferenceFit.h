#pragma once

#include "models/data_models/MeasurementData.h"

#include <QList>

// Whether a reference can be set against a spectrum measured at these wavelengths.
enum class ReferenceFit {
    Fits,
    // The reference holds another number of counts.
    OtherLength,
    // As many counts, but measured at other wavelengths: dividing point by point would give
    // wrong values without a word.
    OtherWavelengths,
};

// A reference fits when it holds one count per wavelength and, unless it carries no wavelengths
// (then only its length can be judged), was measured at the same ones, to within 1e-6 nm.
ReferenceFit reference_fit(const Spectrum& reference, const QList<double>& wavelengths);

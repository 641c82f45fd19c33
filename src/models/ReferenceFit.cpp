/*
 * Compares a reference with a spectrum's wavelengths, first by number of counts and then point by
 * point.
 */
#include "ReferenceFit.h"

#include <cmath>

ReferenceFit reference_fit(const Spectrum& reference, const QList<double>& wavelengths) {
    if (reference.counts.size() != wavelengths.size())
        return ReferenceFit::OtherLength;
    if (reference.wavelengths.isEmpty())
        return ReferenceFit::Fits;
    if (reference.wavelengths.size() != wavelengths.size())
        return ReferenceFit::OtherWavelengths;
    // The negated less-than makes a NaN on either side a mismatch; a plain >= would let it pass.
    for (qsizetype i = 0; i < wavelengths.size(); ++i)
        if (!(std::abs(reference.wavelengths[i] - wavelengths[i]) < 1e-6))
            return ReferenceFit::OtherWavelengths;
    return ReferenceFit::Fits;
}

/*
 * Checks how a reference is matched to the wavelengths of a scan. reference_fit() compares the
 * number of counts first, then the wavelengths if the reference has them; without them the length
 * alone decides.
 */
#include "models/ReferenceFit.h"

#include <gtest/gtest.h>

namespace {

TEST(ReferenceFit, LengthFirstThenTheWavelengthsWhenTheReferenceCarriesThem) {
    const QList<double> scan{400, 401, 402};
    struct Case {
        const char* name;
        QList<double> wavelengths;
        QList<qint64> counts;
        ReferenceFit expected;
    };
    // With one count fewer, both the length and the wavelengths differ, and the length is what is
    // reported. A difference of 1e-10 still counts as the same wavelength.
    const Case cases[] = {
        {"same points", {400, 401, 402}, {5, 6, 7}, ReferenceFit::Fits},
        {"within rounding", {400, 401.0000000001, 402}, {5, 6, 7}, ReferenceFit::Fits},
        {"no wavelengths: length only", {}, {5, 6, 7}, ReferenceFit::Fits},
        {"one count fewer", {400, 401}, {5, 6}, ReferenceFit::OtherLength},
        {"counts without their wavelengths", {400, 401, 402}, {5, 6}, ReferenceFit::OtherLength},
        {"shifted by a step", {401, 402, 403}, {5, 6, 7}, ReferenceFit::OtherWavelengths},
        {"wavelengths not matching the counts",
         {400, 401},
         {5, 6, 7},
         ReferenceFit::OtherWavelengths},
    };
    for (const Case& c : cases) {
        Spectrum reference;
        reference.wavelengths = c.wavelengths;
        reference.counts = c.counts;
        EXPECT_EQ(reference_fit(reference, scan), c.expected) << c.name;
    }
}

} // namespace

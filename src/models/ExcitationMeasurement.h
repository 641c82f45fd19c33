#pragma once

#include "models/FluorescenceMeasurement.h"

// A "Fluorescence Excitation" scan: the input monochromator steps under the white light while
// the output monochromator stays at the measure wavelength.
class ExcitationMeasurement : public FluorescenceMeasurement {
public:
    ExcitationMeasurement(const TavrelFluorometerDetails& device,
                          const MeasurementSettings& settings,
                          const ReferenceArgument& reference = {});

    // Also moves the output monochromator to the measure wavelength.
    void _initialise() override;
    // Homes the output monochromator before the common finishing steps.
    void _finalise() override;
};
